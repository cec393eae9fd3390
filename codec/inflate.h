// The Deflate decoder (raw RFC 1951 streams) over the context's 32 KB window.
// Memory mode: the caller points inputCursor/inputCount at the compressed
// bytes, outputPointer at a zero-filled destination and memoryEnd one past
// it, sets memoryMode, runs DecodeStream and clears memoryMode again.
// File mode: input comes through RefillInput, output through FlushOutput
// and WriteOutputPieces, which the decoder's user supplies (below).
#pragma once
#include <stdint.h>

// Result codes of the decoder and the table builder.
enum InflateResult {
    kInflateOk = 0,
    kInflateDataError = 1,        // bad stored length, invalid code, bad header, incomplete code,
                                  // input that ran out, a full memory-mode destination
    kInflateBadBlock = 2,         // block type 3, over-subscribed code
};

// BuildDecodeTable's answers (codec/decode_table.h); a block decoder hands
// a refused code's answer on as its own result. Only a complete code has a
// table.
enum TableResult {
    kTableComplete = kInflateOk,
    kTableIncomplete = kInflateDataError,
    kTableOversubscribed = kInflateBadBlock,
};

// Decodes one stream from its first block to its last; answers a result
// code. The decoder needs no memory beyond the context's, so it has no
// failure of its own to raise.
int DecodeStream();

// Takes the next input byte into *destination (zero-extended): 1 when a byte
// came, 0 when none could be had (destination untouched).
int FetchByte(uint16_t *destination);

// The decoder's input and output in file mode. The decoder declares them and
// its user defines them (archive/member_input.cpp, archive/flush_output.cpp),
// bound when the program is linked: the decoder sees no file, no meter and
// no box.
//
// Reads the next piece of the current member (at most 2048 bytes, never past
// memberBytesLeft) into inputBuffer, decrypting it when the member is
// encrypted. Answers the count now available; leaves inputCount one less
// (FetchByte takes the first at once), or 0 and 0 when nothing came.
int RefillInput();
// Empties a full output buffer: in memory mode it only resets pending; in
// file mode it hands the piece to WriteOutputPieces.
void FlushOutput();
// Output in whole 2048-byte pieces (the last may be shorter) in one write:
// progress counted piece by piece with the meter moved at its marks, then
// WriteOutputBytes.
void WriteOutputPieces(const uint8_t *data, uint32_t count);
