// Multi-level decode tables of one canonical Huffman code (RFC 1951 3.2.2),
// laid when a block starts into the context's fixed blocks.
#pragma once
#include <stdint.h>

#include "codec/inflate.h"
#include "context/extraction_context.h"

// Entries (HuffmanEntry, context/extraction_context.h):
//
//   Operation  0..13   a length or distance: Value is the base, this many
//                      extra bits follow the code
//              15      end of block (symbol 256)
//              16      a literal: Value is the byte (a simple symbol)
//              17..32  a link: the next Operation - 16 bits index the
//                      sub-table that starts Value entries into the block
//              99      an invalid code
//   CodeBits   bits the entry takes from the stream; for a link, the bits
//              of the table that holds it
//
// All tables of one code share one block: the root table at entry 0, the
// sub-tables behind it. A code's entries fill every index of every table.
enum HuffmanOperation {
    kOpMaxExtraBits = 13,
    kOpEndOfBlock = 15,
    kOpLiteral = 16,
    kOpLinkBase = 16,            // a link is kOpLinkBase + sub-table bits
    kOpInvalid = 99,
};

// Lays the tables of the code given by n lengths (0 = no code) into
// `table` and answers a TableResult. Symbols below `simple` decode as
// themselves (literal below 256, end of block from 256 on); symbol i from
// `simple` on decodes as length/distance bases[i - simple] with
// extras[i - simple] extra bits (the lists may be null when every symbol is
// simple). *bits is the root lookup width asked for; it comes back as the
// width to look the root up with.
//
// Only complete codes are laid, and a lone 1-bit code, whose other index is
// an invalid entry. A code with no symbols is one invalid entry looked up
// with 0 bits. An incomplete or over-subscribed code lays nothing. The
// tables stay within the block's first `capacity` entries; a code that
// would need more is refused as over-subscribed, with the block's
// contents undefined. The blocks sized by DecodeTableSizes
// (context/extraction_context.h) hold every code the decoder asks for.
int BuildDecodeTable(const uint16_t *lengths, unsigned n, unsigned simple, const uint16_t *bases,
                     const uint8_t *extras, HuffmanEntry *table, unsigned capacity, unsigned *bits);
