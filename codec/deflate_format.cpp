/*
 * Holds the constant Deflate tables that dynamic headers and Huffman table building read: the
 * order in which code-length lengths arrive, base values and extra-bit counts per length and
 * distance symbol, and dynamic root widths.
 */
#include "codec/deflate_format.h"

const uint8_t codeLengthOrder[kCodeLengthCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15,
};

const uint16_t lengthBase[31] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0,
};

const uint8_t lengthExtra[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99,
};

const uint16_t distanceBase[kFixedDistanceCodes] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0, 0,
};

const uint8_t distanceExtra[kFixedDistanceCodes] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99,
};

const uint32_t literalRootBits = 9;
const uint32_t distanceRootBits = 6;

// Distance symbol 29 has base 24577 and 13 extra bits, so its largest distance, 24577 + 8191, is
// exactly kMaxDistance.
static_assert(24577 + (1 << 13) - 1 == kMaxDistance, "the last distance symbol reaches the whole window");
