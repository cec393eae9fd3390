// The context's table blocks are sized by the most entries any code the
// decoder lays can take. This file derives that most, as an exhaustive walk
// over the shapes of complete codes, and holds the sizes to it.
//
// A complete code is a full binary tree whose leaves are its codes. In
// canonical order the leaves at each depth lie left of the inner nodes, so
// the tree, and with it the layout, follows from I[d], the number of inner
// nodes at depth d: I[0] = 1, 0 <= I[d] <= 2 * I[d-1], I[15] = 0, and the
// code has 1 + sum I[d] symbols.
//
// The layout: the root table spans depths 0..R-1 (R root bits); every inner
// node at depth R, and at 2R, heads a sub-table as wide as its subtree is
// deep, at most R. A table of width w costs 2^w = 2 + 2^1 + ... + 2^(w-1)
// entries: 2 for its first level and 2^(j-1) for each further level j that
// its subtree reaches. Its subtree reaches level j + 1 exactly when it holds
// one of the inner nodes at that depth, and since those are the rightmost
// ones, ceil(I[x] / 2^m) subtrees of the tables heading at depth x - m do,
// where m = x mod R. So the layout takes
//
//     sum over x of  2 * I[x]                    when x mod R = 0
//                    2^m * ceil(I[x] / 2^m)      otherwise, m = x mod R
//
// entries, a sum of one term per depth, which the walk maximises depth by
// depth over (I[x], symbols so far). The walk's model is checked against
// the builder itself on random shapes, and its largest shape is laid.
#include <gtest/gtest.h>

#include <vector>

#include "codec/decode_table.h"
#include "codec/deflate_format.h"
#include "context/extraction_context.h"
#include "tests/codec/codec_harness.h"

namespace {

// Entries that depth x's inner nodes add to the layout.
unsigned DepthCost(unsigned x, unsigned inner, unsigned rootBits) {
    unsigned m = x % rootBits;
    if (m == 0)
        return 2 * inner;
    unsigned span = 1u << m;
    return span * ((inner + span - 1) / span);
}

// The model's entries for a shape (I[0..maxBits-1]).
unsigned ModelEntries(const std::vector<unsigned> &inner, unsigned rootBits) {
    unsigned total = 0;
    for (unsigned x = 0; x < inner.size(); x++)
        total += DepthCost(x, inner[x], rootBits);
    return total;
}

// Code lengths of the shape: depth d holds 2 * I[d-1] - I[d] codes.
std::vector<uint16_t> LengthsOf(const std::vector<unsigned> &inner) {
    std::vector<uint16_t> lengths;
    for (unsigned d = 1; d <= inner.size(); d++) {
        unsigned below = d < inner.size() ? inner[d] : 0;
        for (unsigned k = 0; k < 2 * inner[d - 1] - below; k++)
            lengths.push_back((uint16_t)d);
    }
    return lengths;
}

struct Largest {
    unsigned entries = 0;
    std::vector<unsigned> shape;   // I[0..maxBits-1]
};

// The most entries over every complete code of at most `symbols` symbols
// and codes of at most maxBits bits, and a shape that takes them.
Largest LargestLayout(unsigned symbols, unsigned rootBits, unsigned maxBits) {
    const unsigned innerMost = symbols - 1;    // a code of n symbols has n - 1 inner nodes
    auto at = [innerMost](unsigned inner, unsigned used) { return inner * (innerMost + 1) + used; };
    const size_t states = (size_t)(innerMost + 1) * (innerMost + 1);
    // best[at(I[x], inner nodes to depth x)] over depths up to x; from[x]
    // keeps I[x-1] of the best way in.
    std::vector<int> best(states, -1);
    std::vector<std::vector<unsigned>> from(maxBits, std::vector<unsigned>(states, 0));
    best[at(1, 1)] = (int)DepthCost(0, 1, rootBits);
    Largest result;
    unsigned endDepth = 0, endState = 0;
    for (unsigned x = 0;; x++) {
        // A shape may end here: no inner nodes below depth x.
        for (unsigned s = 0; s < states; s++) {
            if (best[s] > (int)result.entries) {
                result.entries = (unsigned)best[s];
                endDepth = x;
                endState = s;
            }
        }
        if (x + 1 == maxBits)
            break;
        std::vector<int> next(states, -1);
        for (unsigned inner = 1; inner <= innerMost; inner++) {
            for (unsigned used = inner; used <= innerMost; used++) {
                int value = best[at(inner, used)];
                if (value < 0)
                    continue;
                for (unsigned below = 1; below <= 2 * inner && used + below <= innerMost; below++) {
                    int candidate = value + (int)DepthCost(x + 1, below, rootBits);
                    unsigned to = at(below, used + below);
                    if (candidate > next[to]) {
                        next[to] = candidate;
                        from[x + 1][to] = inner;
                    }
                }
            }
        }
        best.swap(next);
    }
    result.shape.assign(maxBits, 0);
    unsigned used = endState % (innerMost + 1);
    unsigned inner = endState / (innerMost + 1);
    for (unsigned x = endDepth;; x--) {
        result.shape[x] = inner;
        if (x == 0)
            break;
        unsigned above = from[x][at(inner, used)];
        used -= inner;
        inner = above;
    }
    return result;
}

// Lays the code into the first `capacity` entries of a larger block; answers
// the builder's answer and leaves the block in *block.
int LayInto(std::vector<HuffmanEntry> *block, const std::vector<uint16_t> &lengths, unsigned rootBits,
            unsigned capacity) {
    block->assign(1u << 16, codectest::kUnlaidEntry);
    unsigned bits = rootBits;
    return BuildDecodeTable(lengths.data(), (unsigned)lengths.size(), (unsigned)lengths.size(), nullptr, nullptr,
                            block->data(), capacity, &bits);
}

// Lays the code and answers the entries laid.
size_t Lay(const std::vector<uint16_t> &lengths, unsigned rootBits, int *result = nullptr) {
    std::vector<HuffmanEntry> block;
    int answer = LayInto(&block, lengths, rootBits, 1u << 16);
    if (result)
        *result = answer;
    return codectest::EntriesLaid(block);
}

TEST(TableBound, BlocksHoldTheLargestLayout) {
    struct Bound {
        const char *code;
        unsigned symbols;
        unsigned rootBits;
        unsigned entries;
    };
    const Bound bounds[] = {
        {"dynamic literal/length", kMaxLiteralCodes, 9, kLiteralTableEntries},
        {"dynamic distance", kMaxDistanceCodes, 6, kDistanceTableEntries},
    };
    static_assert(kMaxCodeBits == 15, "the walk covers codes of up to 15 bits");
    for (const Bound &b : bounds) {
        SCOPED_TRACE(b.code);
        Largest largest = LargestLayout(b.symbols, b.rootBits, kMaxCodeBits);
        EXPECT_EQ(b.entries, largest.entries);
        // The largest shape exists and the builder lays it in exactly as
        // many entries.
        std::vector<uint16_t> lengths = LengthsOf(largest.shape);
        EXPECT_LE(lengths.size(), b.symbols);
        int result = -1;
        EXPECT_EQ(largest.entries, Lay(lengths, b.rootBits, &result));
        EXPECT_EQ(kTableComplete, result);
        // One entry fewer, and the builder refuses the code without
        // writing past the block.
        std::vector<HuffmanEntry> block;
        EXPECT_EQ(kTableOversubscribed, LayInto(&block, lengths, b.rootBits, b.entries - 1));
        block.erase(block.begin(), block.begin() + (b.entries - 1));
        EXPECT_EQ(0u, codectest::EntriesLaid(block));
    }
    // The root bits the decoder asks for are those the walk assumed.
    EXPECT_EQ(9u, literalRootBits);
    EXPECT_EQ(6u, distanceRootBits);
}

// The other codes the blocks take: the fixed codes and the code-length
// code, whose lengths are 3-bit fields (at most 7) under a 7-bit root.
TEST(TableBound, FixedAndCodeLengthCodesFit) {
    std::vector<uint16_t> fixedLiterals(kFixedLiteralCodes, 8);
    for (unsigned i = 144; i < 256; i++)
        fixedLiterals[i] = 9;
    for (unsigned i = 256; i < 280; i++)
        fixedLiterals[i] = 7;
    EXPECT_LE(Lay(fixedLiterals, kFixedLiteralRootBits), (size_t)kLiteralTableEntries);
    EXPECT_EQ(32u, Lay(std::vector<uint16_t>(kFixedDistanceCodes, 5), kFixedDistanceRootBits));
    EXPECT_LE(32u, (unsigned)kDistanceTableEntries);
    EXPECT_LE(LargestLayout(kCodeLengthCodes, kCodeLengthRootBits, 7).entries, 1u << 7);
    EXPECT_LE(1u << 7, (unsigned)kLiteralTableEntries);
}

// The walk's model against the builder: random complete codes of up to 288
// symbols and 15 bits, under roots of 1 to 10 bits.
TEST(TableBound, ModelMatchesTheBuilder) {
    codectest::Random random{11};
    auto next = [&random] { return random.Next(); };
    for (int round = 0; round < 3000; round++) {
        unsigned budget = 1 + next() % 287;    // inner nodes, so up to 288 symbols
        std::vector<unsigned> inner(kMaxCodeBits, 0);
        inner[0] = 1;
        budget--;
        for (unsigned d = 1; d < kMaxCodeBits && budget > 0; d++) {
            unsigned most = 2 * inner[d - 1] < budget ? 2 * inner[d - 1] : budget;
            // Mostly keep the tree going; now and then stop it.
            inner[d] = next() % 8 == 0 ? 0 : 1 + next() % most;
            if (inner[d] == 0)
                break;
            budget -= inner[d];
        }
        unsigned rootBits = 1 + next() % 10;
        std::vector<uint16_t> lengths = LengthsOf(inner);
        unsigned shortest = 16;
        for (uint16_t length : lengths)
            shortest = length < shortest ? length : shortest;
        // The builder widens a root narrower than the shortest code; the
        // model assumes it does not, as with the decoder's codes.
        if (rootBits < shortest)
            continue;
        SCOPED_TRACE(testing::Message() << "round " << round << ", root " << rootBits);
        EXPECT_EQ(ModelEntries(inner, rootBits), Lay(lengths, rootBits));
    }
}

}  // namespace
