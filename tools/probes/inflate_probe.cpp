// The decoder as the stub ships it, against zlib (Debian's mingw build).
// Built with the stub's own code options, so that the fast path runs the
// rounds the stub runs (in i386 assembly, codec/decode_rounds_i386.h), which
// no host build has.
//
// Samples of several kinds (text, short-period runs, matches reaching back
// across the window's end, skewed literals whose codes pass the root table,
// random bytes), each compressed by zlib at several levels, strategies and
// window sizes:
//   - every stream decodes to its sample;
//   - every stream with bits flipped or bytes cut off decodes, as far as it
//     goes, to the bytes zlib gives for it, and to all of them with success
//     wherever zlib reaches the stream's end.
// Prints the count of streams and of wrong ones; exits 1 on any.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "codec/decode_rounds_i386.h"
#include "codec/deflate_format.h"
#include "codec/inflate.h"
#include "codec/window.h"
#include "context/extraction_context.h"
#include "tests/codec/fixed_code.h"

#ifndef TARVEX_DECODE_ROUNDS_IN_ASSEMBLY
#error "built without the stub's code options: the fast rounds under test are not in this build"
#endif

namespace {

enum {
    kSampleSize = 300000,
    // Room for any decode: flipped bits can turn a stream into a far longer
    // one; both decoders stop at this.
    kCapacity = 4 << 20,
    kMutantsPerStream = 24,
};

uint32_t state = 2463534242u;
uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A byte drawn with falling odds: the commonest literals take a few bits,
// the rarest up to the longest code, past the root table.
uint8_t SkewedByte() {
    unsigned n = 0;
    while (n < 255 && (Next() & 3) != 0)
        n++;
    return (uint8_t)n;
}

void MakeSample(int kind, unsigned char *out, size_t size) {
    static const char *const words[] = {"the ", "window ", "of ", "a ", "decoder ", "copies ", "match\n",
                                        "literal ", "length ", "distance ", "table\t", "block. "};
    size_t n = 0;
    while (n < size) {
        switch (kind) {
        case 0: {   // text: matches of every length, mostly near
            const char *w = words[Next() % 12];
            while (*w && n < size)
                out[n++] = (unsigned char)*w++;
            break;
        }
        case 1: {   // runs of periods 1..7: distances under a word
            unsigned period = 1 + Next() % 7, length = 1 + Next() % 300;
            for (unsigned i = 0; i < length && n < size; i++, n++)
                out[n] = i < period || n < period ? (unsigned char)Next() : out[n - period];
            break;
        }
        case 2: {   // pieces repeated from 30000..32768 back: sources behind the window's start
            if (n < 40000) {
                out[n++] = (unsigned char)Next();
                break;
            }
            size_t back = 30000 + Next() % 2769, length = 3 + Next() % 256;
            for (size_t i = 0; i < length && n < size; i++, n++)
                out[n] = out[n - back];
            if (n < size)
                out[n++] = SkewedByte();
            break;
        }
        case 3:     // skewed literals
            out[n++] = SkewedByte();
            break;
        case 4:     // random bytes
            out[n++] = (unsigned char)Next();
            break;
        default: {  // all of them in turns
            size_t piece = 1 + Next() % 5000;
            if (piece > size - n)
                piece = size - n;
            MakeSample((int)(Next() % 5), out + n, piece);
            n += piece;
        }
        }
    }
}

size_t Compress(const unsigned char *data, size_t size, int level, int strategy, int windowBits,
                unsigned char *stream, size_t room) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit2(&z, level, Z_DEFLATED, -windowBits, 8, strategy) != Z_OK)
        return 0;
    z.next_in = (Bytef *)data;
    z.avail_in = (uInt)size;
    z.next_out = stream;
    z.avail_out = (uInt)room;
    int status = deflate(&z, Z_FINISH);
    size_t made = z.total_out;
    deflateEnd(&z);
    return status == Z_STREAM_END ? made : 0;
}

// Ours in memory mode. Answers the result; *size is what it handed on, and
// on a failure also what stood in the window since its last drain.
int DecodeOurs(const unsigned char *stream, size_t streamSize, unsigned char *out, size_t *size) {
    memset(out, 0, kCapacity);
    ctx.inputCursor = stream;
    ctx.inputCount = (int32_t)streamSize;
    ctx.memberBytesLeft = 0;
    ctx.outputPointer = out;
    ctx.memoryEnd = out + kCapacity;
    ctx.pending = 0;
    ctx.memoryMode = 1;
    int result = DecodeStream();
    ctx.memoryMode = 0;
    *size = (size_t)(ctx.outputPointer - out);
    if (result != kInflateOk && *size + ctx.windowPos <= kCapacity) {
        memcpy(out + *size, ctx.inflateWindow, ctx.windowPos);
        *size += ctx.windowPos;
    }
    return result;
}

// zlib: true when it reached the stream's end.
bool DecodeZlib(const unsigned char *stream, size_t streamSize, unsigned char *out, size_t *size) {
    z_stream z;
    memset(&z, 0, sizeof z);
    inflateInit2(&z, -15);
    z.next_in = (Bytef *)stream;
    z.avail_in = (uInt)streamSize;
    z.next_out = out;
    z.avail_out = kCapacity;
    int status = inflate(&z, Z_FINISH);
    *size = z.total_out;
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

// Bits least significant first, as Deflate packs them.
struct BitWriter {
    unsigned char *out;
    size_t size;
    uint32_t pending;
    unsigned count;
    void Put(uint32_t value, unsigned bits) {
        pending |= value << count;
        count += bits;
        for (; count >= 8; count -= 8, pending >>= 8)
            out[size++] = (unsigned char)pending;
    }
    // A Huffman code, most significant bit first.
    void PutCode(uint32_t code, unsigned bits) {
        for (unsigned i = bits; i-- > 0;)
            Put((code >> i) & 1, 1);
    }
    size_t Finish() {
        if (count > 0)
            out[size++] = (unsigned char)pending;
        return size;
    }
};

// A literal/length symbol of the fixed code.
void PutFixedSymbol(BitWriter &w, unsigned symbol) {
    FixedCode c = FixedLiteralCode(symbol);
    w.PutCode(c.code, c.bits);
}

void PutFixedMatch(BitWriter &w, unsigned length, unsigned distance) {
    unsigned l = 28, d = 29;     // the last symbols with a base
    while (lengthBase[l] > length)
        l--;
    while (distanceBase[d] > distance)
        d--;
    PutFixedSymbol(w, 257 + l);
    w.Put(length - lengthBase[l], lengthExtra[l]);
    w.PutCode(d, 5);
    w.Put(distance - distanceBase[d], distanceExtra[d]);
}

// A sample and its stream of one fixed-code block, made here match by match:
// zlib never reaches back further than 32506 bytes, other compressors reach
// the whole 32768. There a copy's source lies just ahead of its destination,
// and the next match may read the bytes that a word-wide copy wrote past the
// end of the one before, which must have come back as they were.
size_t MakeFarStream(unsigned char *sample, size_t size, unsigned char *stream) {
    BitWriter w = {stream, 0, 0, 0};
    w.Put(1, 1);                 // BFINAL
    w.Put(1, 2);                 // BTYPE 01: fixed codes
    size_t n = 0;
    while (n < size) {
        unsigned pick = Next() % 8;
        size_t length = 3 + Next() % 256;
        if (n < kMaxDistance || pick == 0 || size - n < length) {
            sample[n] = Next() & 1 ? SkewedByte() : (unsigned char)Next();
            PutFixedSymbol(w, sample[n++]);
            continue;
        }
        unsigned distance = pick <= 3   ? kMaxDistance - Next() % 8
                            : pick == 4 ? 1 + Next() % 7
                            : pick == 5 ? 1 + Next() % kMaxDistance
                                        : kMaxDistance - Next() % 300;
        for (size_t i = 0; i < length; i++, n++)
            sample[n] = sample[n - distance];
        PutFixedMatch(w, (unsigned)length, distance);
    }
    PutFixedSymbol(w, kEndOfBlockSymbol);
    return w.Finish();
}

long streams, wrong;
unsigned char *ours, *theirs, *mutant;

void Report(const char *problem, const char *stream, long mutantNumber) {
    wrong++;
    if (wrong <= 20)
        printf("wrong: %s (%s, mutant %ld)\n", problem, stream, mutantNumber);
}

// The stream decodes to its sample; its mutants, as far as they go, to what
// zlib gives for them.
void CheckStream(const unsigned char *sample, const unsigned char *stream, size_t size, const char *what) {
    size_t ourSize = 0, theirSize = 0;
    streams++;
    if (DecodeOurs(stream, size, ours, &ourSize) != kInflateOk || ourSize != kSampleSize ||
        memcmp(ours, sample, kSampleSize) != 0)
        Report("the sample does not come back", what, -1);
    for (long m = 0; m < kMutantsPerStream; m++) {
        size_t mutantSize = size;
        memcpy(mutant, stream, size);
        if (m % 4 == 3) {
            mutantSize = Next() % size;       // cut short
        } else {
            for (long flips = 0; flips <= m % 4; flips++)
                mutant[Next() % size] ^= (unsigned char)(1u << (Next() & 7));
        }
        int result = DecodeOurs(mutant, mutantSize, ours, &ourSize);
        bool complete = DecodeZlib(mutant, mutantSize, theirs, &theirSize);
        streams++;
        if (memcmp(ours, theirs, ourSize < theirSize ? ourSize : theirSize) != 0)
            Report("the output differs from zlib's", what, m);
        else if (complete && (result != kInflateOk || ourSize != theirSize))
            Report("zlib decodes the whole stream, ours does not", what, m);
    }
}

int Run() {
    static const char *const kinds[] = {"text", "runs", "far pieces", "skewed literals", "random", "mixed"};
    static const int levels[] = {1, 6, 9};
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const size_t room = kSampleSize * 2 + 1024;
    unsigned char *sample = (unsigned char *)malloc(kSampleSize);
    unsigned char *stream = (unsigned char *)malloc(room);
    mutant = (unsigned char *)malloc(room);
    ours = (unsigned char *)malloc(kCapacity);
    theirs = (unsigned char *)malloc(kCapacity);
    // The buffers the stub's start-up allocates.
    ctx.inflateWindow = (uint8_t *)calloc(kWindowAllocation, 1);
    ctx.inputBuffer = (uint8_t *)calloc(kIoBufferAllocation, 1);
    ctx.outputBuffer = (uint8_t *)calloc(kIoBufferAllocation, 1);
    if (!sample || !stream || !mutant || !ours || !theirs || !ctx.inflateWindow || !ctx.inputBuffer ||
        !ctx.outputBuffer) {
        printf("inflate_probe: out of memory\n");
        return 2;
    }
    char what[128];
    for (int kind = 0; kind < 6; kind++) {
        MakeSample(kind, sample, kSampleSize);
        for (int level : levels) {
            for (int strategy : strategies) {
                // A small window as well, at the default strategy.
                for (int windowBits = 15; windowBits >= 9; windowBits -= 6) {
                    if (windowBits != 15 && strategy != Z_DEFAULT_STRATEGY)
                        continue;
                    size_t size = Compress(sample, kSampleSize, level, strategy, windowBits, stream, room);
                    if (size == 0) {
                        printf("inflate_probe: zlib could not compress\n");
                        return 2;
                    }
                    snprintf(what, sizeof what, "%s, zlib level %d, strategy %d, window bits %d", kinds[kind],
                             level, strategy, windowBits);
                    CheckStream(sample, stream, size, what);
                }
            }
        }
    }
    for (int round = 0; round < 4; round++) {
        size_t size = MakeFarStream(sample, kSampleSize, stream);
        snprintf(what, sizeof what, "fixed block reaching 32768 back, round %d", round + 1);
        CheckStream(sample, stream, size, what);
    }
    printf("%ld streams, %ld wrong\n", streams, wrong);
    return wrong != 0;
}

}  // namespace

// The C runtime calls main with its own EBX, which the rest of this program
// holds for the context: main never returns into the runtime.
int main() {
    SET_CONTEXT_REGISTER();
    int code = Run();
    fflush(stdout);
    ExitProcess((UINT)code);
}
