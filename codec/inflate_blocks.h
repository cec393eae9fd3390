// The decoder's steps below DecodeStream: one block at a time, and the
// symbol loop that the two Huffman block types share. Each answers an
// InflateResult (codec/inflate.h) and works on the context's bit state.
#pragma once
#include "codec/decode_table.h"

// Reads a block header and decodes the block; *last gets the last-block flag.
int DecodeBlock(int *last);
int CopyStoredBlock();
int DecodeFixedBlock();
int DecodeDynamicBlock();

// Decodes literal/length and distance symbols into the window up to the end
// of the block, through the context's two tables (the caller has laid them),
// whose roots are looked up with litBits and distBits. The tables are not
// arguments so that the symbol loop reaches them through the context's
// register rather than holding two pointers of its own. Answers 0
// at the end-of-block symbol, 1 on an invalid code, on input that ran out or
// when a memory-mode destination is full.
int DecodeSymbols(unsigned litBits, unsigned distBits);
