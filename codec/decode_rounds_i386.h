// The symbol loop's common rounds in i386 assembly, for the stub only (the
// context in EBX). Built for size, the compiler keeps the bit count, the
// input cursor and the window position of the fast path in memory and
// reloads each several times a symbol; here they stay in registers:
//
//   EBP  bit buffer        EDX  bits valid in it
//   ESI  input cursor      EDI  window position
//   EAX, ECX  scratch      EBX  the context (fixed)
//
// A round is the fast path's 32-bit round: a refill, literals for as long as
// at least 16 bits are left, then one length and distance with a refill only
// where the bits left fall short, and the copy. It reads and writes within
// the fast path's margins, and keeps its bit buffer the same way
// (codec/decode_symbols.cpp). The copy goes two words a turn, with the two
// words past its end put back as CopyWords puts back one, except for a
// source under a word behind and for one that runs on past the window's end
// to its start: those go a byte at a time.
//
// The rounds stop at a symbol that they leave to the C++ round: a code that
// needs more than one link past the root table or is invalid, and the end of
// a block. They stop before taking any of its bits: at a distance they give
// back the length code's bits and its refill, which they saved. They also
// stop where the fast path's limits end a round.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/decode_table.h"
#include "context/extraction_context.h"

#if defined(TARVEX_CONTEXT_REGISTER) && defined(__i386__)
#define TARVEX_DECODE_ROUNDS_IN_ASSEMBLY 1

static_assert(kOpLiteral == 16 && kOpEndOfBlock == 15 && kOpMaxExtraBits == 13,
              "the rounds test these operations by value");
static_assert(kOpLinkBase == 16 && kOpLinkBase + 16 == 32 && kOpInvalid > 32,
              "links are 17..32 (48 - Operation is 32 less the sub-table's width), invalid codes above");
static_assert(kWindowAllocation >= kWindowSize + 8,
              "a copy ending at the window's end reads and writes up to two words past it");
static_assert(sizeof(HuffmanEntry) == 4 && offsetof(HuffmanEntry, Operation) == 0 &&
                  offsetof(HuffmanEntry, CodeBits) == 1 && offsetof(HuffmanEntry, Value) == 2,
              "an entry is read as one word: Operation in AL, CodeBits in AH, Value in the high half");

// Where the rounds must stop: a round starts only with the input cursor at
// or before inLimit and the window position before outLimit.
struct FastRoundLimits {
    const uint8_t *inLimit;
    uint8_t *outLimit;
    unsigned litMask;
    unsigned distMask;
    uint8_t *window;
    uint8_t *windowEnd;      // window + kWindowSize
};

// Runs rounds until a limit or a symbol left to the C++ round. Answers true
// at such a symbol, false at a limit.
static inline __attribute__((always_inline)) bool DecodeRoundsInAssembly(uint32_t &bits, unsigned &count,
                                                                         const uint8_t *&in, uint8_t *&out,
                                                                         const FastRoundLimits &limits) {
    uint32_t savedBits, savedCount, savedIn, length, spare;
    unsigned stopped;
    // Refill: bits |= word at in << count; in += (31 - count) / 8; count |= 24.
#define TARVEX_REFILL                        \
    "movl (%[in]), %%eax\n\t"                \
    "movl %[count], %%ecx\n\t"               \
    "shll %%cl, %%eax\n\t"                   \
    "orl %%eax, %[bits]\n\t"                 \
    "xorl $31, %%ecx\n\t"                    \
    "shrl $3, %%ecx\n\t"                     \
    "addl %%ecx, %[in]\n\t"                  \
    "orl $24, %[count]\n\t"
    // The entry a link (kept in SLOT) leads to, in EAX, with the link's bits
    // added to its own: the bits past the root, cut to the sub-table's
    // width by shifting them up and down again, index the sub-table.
#define TARVEX_SUB_ENTRY(slot, table)              \
    "movzbl %%ah, %%ecx\n\t"                      \
    "movl %[bits], %%eax\n\t"                     \
    "shrl %%cl, %%eax\n\t"                        \
    "movzbl %[" #slot "], %%ecx\n\t"              \
    "negl %%ecx\n\t"                              \
    "addl $48, %%ecx\n\t"                         \
    "shll %%cl, %%eax\n\t"                        \
    "shrl %%cl, %%eax\n\t"                        \
    "movzwl 2+%[" #slot "], %%ecx\n\t"            \
    "addl %%ecx, %%eax\n\t"                       \
    "movl %c[" #table "](%%ebx,%%eax,4), %%eax\n\t" \
    "addb 1+%[" #slot "], %%ah\n\t"
    __asm__(
        // A round: stop at a limit, else refill.
        "0:\n\t"
        "cmpl %[inLimit], %[in]\n\t"
        "ja 8f\n\t"
        "cmpl %[outLimit], %[out]\n\t"
        "jae 8f\n\t"
        TARVEX_REFILL
        // Literal/length root entry.
        "1:\n\t"
        "movl %[litMask], %%eax\n\t"
        "andl %[bits], %%eax\n\t"
        "movl %c[lit](%%ebx,%%eax,4), %%eax\n\t"
        "cmpb $16, %%al\n\t"
        "jne 2f\n"
        "11:\n\t"
        "movzbl %%ah, %%ecx\n\t"
        "shrl %%cl, %[bits]\n\t"
        "subl %%ecx, %[count]\n\t"
        "shrl $16, %%eax\n\t"
        "movb %%al, (%[out])\n\t"
        "incl %[out]\n\t"
        "cmpl $16, %[count]\n\t"
        "jae 1b\n\t"
        "jmp 0b\n"
        // Above a literal: a link (one level is followed; a code then
        // takes the link's bits and its own) or an invalid code.
        "2:\n\t"
        "jb 12f\n\t"
        "cmpb $32, %%al\n\t"
        "ja 9f\n\t"
        "movl %%eax, %[length]\n\t"
        TARVEX_SUB_ENTRY(length, lit)
        "cmpb $16, %%al\n\t"
        "je 11b\n\t"
        "ja 9f\n"
        // The end of block is left over.
        "12:\n\t"
        "cmpb $15, %%al\n\t"
        "je 9f\n\t"
        // A length: keep what a distance left over would give back.
        "movl %[bits], %[savedBits]\n\t"
        "movl %[count], %[savedCount]\n\t"
        "movl %[in], %[savedIn]\n\t"
        "movzbl %%ah, %%ecx\n\t"
        "shrl %%cl, %[bits]\n\t"
        "subl %%ecx, %[count]\n\t"
        "movl %%eax, %[length]\n\t"
        "cmpl $21, %[count]\n\t"
        "jae 3f\n\t"
        TARVEX_REFILL
        // length = base + the extra bits: base + bits - (bits >> n << n).
        "3:\n\t"
        "movzbl %[length], %%ecx\n\t"
        "movzwl 2+%[length], %%eax\n\t"
        "addl %[bits], %%eax\n\t"
        "shrl %%cl, %[bits]\n\t"
        "subl %%ecx, %[count]\n\t"
        "movl %[bits], %[spare]\n\t"
        "shll %%cl, %[spare]\n\t"
        "subl %[spare], %%eax\n\t"
        "movl %%eax, %[length]\n\t"
        // Distance root entry: a link or invalid is left over.
        "movl %[distMask], %%eax\n\t"
        "andl %[bits], %%eax\n\t"
        "movl %c[dist](%%ebx,%%eax,4), %%eax\n\t"
        "cmpb $13, %%al\n\t"
        "jbe 13f\n\t"
        "cmpb $32, %%al\n\t"
        "ja 7f\n\t"
        "movl %%eax, %[spare]\n\t"
        TARVEX_SUB_ENTRY(spare, dist)
        "cmpb $13, %%al\n\t"
        "ja 7f\n"
        "13:\n\t"
        "movzbl %%ah, %%ecx\n\t"
        "shrl %%cl, %[bits]\n\t"
        "subl %%ecx, %[count]\n\t"
        "movzbl %%al, %%ecx\n\t"
        "cmpl %%ecx, %[count]\n\t"
        "jae 4f\n\t"
        "movl %%eax, %[spare]\n\t"
        TARVEX_REFILL
        "movl %[spare], %%eax\n\t"
        "movzbl %%al, %%ecx\n"
        "4:\n\t"
        "shrl $16, %%eax\n\t"
        "addl %[bits], %%eax\n\t"
        "shrl %%cl, %[bits]\n\t"
        "subl %%ecx, %[count]\n\t"
        "movl %[bits], %[spare]\n\t"
        "shll %%cl, %[spare]\n\t"
        "subl %[spare], %%eax\n\t"
        // The copy; ESI holds its end meanwhile.
        "movl %[in], %[savedIn]\n\t"
        "movl %[out], %[in]\n\t"
        "addl %[length], %[in]\n\t"
        "movl %[out], %%ecx\n\t"
        "subl %%eax, %%ecx\n\t"
        // A source back past the window's start lies at its end. Where it
        // runs on past the end, the copy goes a byte at a time and goes on
        // at the start (below); else as any other.
        "cmpl %[window], %%ecx\n\t"
        "jae 17f\n\t"
        "addl %[windowSize], %%ecx\n\t"
        "movl %%ecx, %[spare]\n\t"
        "addl %[length], %%ecx\n\t"
        "cmpl %[windowEnd], %%ecx\n\t"
        "movl %[spare], %%ecx\n\t"
        "ja 15f\n"
        // Under a word back, a byte at a time, so that the copy repeats the
        // bytes it has just written.
        "17:\n\t"
        "cmpl $4, %%eax\n\t"
        "jb 6f\n\t"
        // A word at a time, two a turn; the two words past the end are put
        // back afterwards, as CopyWords puts back one.
        "movl (%[in]), %%eax\n\t"
        "movl %%eax, %[spare]\n\t"
        "movl 4(%[in]), %%eax\n\t"
        "movl %%eax, %[length]\n"
        "5:\n\t"
        "movl (%%ecx), %%eax\n\t"
        "movl %%eax, (%[out])\n\t"
        "movl 4(%%ecx), %%eax\n\t"
        "movl %%eax, 4(%[out])\n\t"
        "addl $8, %%ecx\n\t"
        "addl $8, %[out]\n\t"
        "cmpl %[in], %[out]\n\t"
        "jb 5b\n\t"
        "movl %[in], %[out]\n\t"
        "movl %[spare], %%eax\n\t"
        "movl %%eax, (%[out])\n\t"
        "movl %[length], %%eax\n\t"
        "movl %%eax, 4(%[out])\n\t"
        "movl %[savedIn], %[in]\n\t"
        "jmp 0b\n"
        "15:\n\t"
        "movb (%%ecx), %%al\n\t"
        "movb %%al, (%[out])\n\t"
        "incl %%ecx\n\t"
        "incl %[out]\n\t"
        "cmpl %[windowEnd], %%ecx\n\t"
        "jne 16f\n\t"
        "movl %[window], %%ecx\n"
        "16:\n\t"
        "cmpl %[in], %[out]\n\t"
        "jb 15b\n\t"
        "movl %[savedIn], %[in]\n\t"
        "jmp 0b\n"
        "6:\n\t"
        "movb (%%ecx), %%al\n\t"
        "movb %%al, (%[out])\n\t"
        "incl %%ecx\n\t"
        "incl %[out]\n\t"
        "cmpl %[in], %[out]\n\t"
        "jb 6b\n\t"
        "movl %[savedIn], %[in]\n\t"
        "jmp 0b\n"
        // Give the length code back.
        "7:\n\t"
        "movl %[savedBits], %[bits]\n\t"
        "movl %[savedCount], %[count]\n\t"
        "movl %[savedIn], %[in]\n"
        "9:\n\t"
        "movl $1, %%eax\n\t"
        "jmp 10f\n"
        "8:\n\t"
        "xorl %%eax, %%eax\n"
        "10:"
        : [bits] "+r"(bits), [count] "+d"(count), [in] "+S"(in), [out] "+D"(out), "=&a"(stopped),
          [savedBits] "=m"(savedBits), [savedCount] "=m"(savedCount), [savedIn] "=m"(savedIn),
          [length] "=m"(length), [spare] "=m"(spare)
        : [inLimit] "m"(limits.inLimit), [outLimit] "m"(limits.outLimit), [litMask] "m"(limits.litMask),
          [distMask] "m"(limits.distMask), [window] "m"(limits.window), [windowEnd] "m"(limits.windowEnd),
          [windowSize] "i"(kWindowSize),
          [lit] "i"(offsetof(ExtractionContext, literalTable) - kContextRegisterBias),
          [dist] "i"(offsetof(ExtractionContext, distanceTable) - kContextRegisterBias)
        : "ecx", "cc", "memory");
#undef TARVEX_REFILL
#undef TARVEX_SUB_ENTRY
    return stopped != 0;
}

#endif
