// The fixed literal/length code of Deflate (RFC 1951 3.2.6), for the writers
// of hand-made streams: a symbol's code and its width. A code goes out most
// significant bit first.
#pragma once
#include <stdint.h>

struct FixedCode {
    uint32_t code;
    unsigned bits;
};

inline FixedCode FixedLiteralCode(unsigned symbol) {
    if (symbol < 144)
        return {0x30 + symbol, 8};
    if (symbol < 256)
        return {0x190 + symbol - 144, 9};
    if (symbol < 280)
        return {symbol - 256, 7};
    return {0xC0 + symbol - 280, 8};
}
