// png_huffman.cpp: a block's tokens under length-limited Huffman codes, fixed codes or stored.
#include "host/render/png_huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace drawview {

namespace {

// Writes one deflate block in whichever of three forms costs the fewest bits. WriteDeflateBlock
// turns the symbol counts into code lengths through LimitedCodeLengths, run-length codes those
// lengths, and adds up the exact size of each form before it puts a single bit. Only then are
// codes assigned, as the costs need lengths alone, and WriteTokens sends the tokens. The histogram
// must match the tokens, since a symbol it misses may get no code. Bits left over from the block
// before stay pending in DeflateBits, so a block may start inside a byte.
constexpr unsigned kLitLenSymbols = 286;
constexpr unsigned kDistSymbols = 30;
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kMaxCodeBits = 15;
// Each code-length code's length is sent in three bits, so 7 is the largest that fits.
constexpr unsigned kMaxCodeLengthBits = 7;
// A stored block gives its size in 16 bits; longer data is split into pieces of this size.
constexpr size_t kMaxStored = 65535;

// The order in which the code-length code's lengths are written.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Each distance symbol's extra bits, and its first distance less one.
constexpr std::array<uint8_t, kDistSymbols> kDistanceExtra = [] {
    std::array<uint8_t, kDistSymbols> t{};
    // Symbols 0 to 3 stand for one distance each and keep 0 extra bits; from 4 on each pair has
    // one bit more, up to 13 for symbols 28 and 29.
    for (unsigned s = 4; s < kDistSymbols; ++s) {
        t[s] = static_cast<uint8_t>(s / 2 - 1);
    }
    return t;
}();
constexpr std::array<uint16_t, kDistSymbols> kDistanceBase = [] {
    std::array<uint16_t, kDistSymbols> t{};
    for (unsigned s = 0; s < kDistSymbols; ++s) {
        // Symbol 13 has 5 extra bits, so its base is 3 << 5 = 96: it covers distances 97 to 128.
        t[s] = static_cast<uint16_t>(s < 4 ? s : (2u | (s & 1)) << kDistanceExtra[s]);
    }
    return t;
}();
unsigned DistanceExtra(unsigned symbol) { return kDistanceExtra[symbol]; }
unsigned DistanceBase(unsigned symbol) { return kDistanceBase[symbol]; }

unsigned Reverse(unsigned code, unsigned bits) {
    unsigned r = 0;
    for (unsigned i = 0; i < bits; ++i) {
        r = (r << 1) | ((code >> i) & 1);
    }
    return r;
}

// Canonical codes of the lengths, bit-reversed, as deflate sends them first bit first.
void CanonicalCodes(const uint8_t *lengths, unsigned n, uint16_t *codes) {
    unsigned count[kMaxCodeBits + 1] = {};
    for (unsigned s = 0; s < n; ++s) {
        ++count[lengths[s]];
    }
    // Symbols of length 0 have no code; counted here, they would push up the first code of every
    // length.
    count[0] = 0;
    unsigned next[kMaxCodeBits + 1] = {};
    unsigned code = 0;
    for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
        // Lengths 2, 1, 3, 3 give first codes 0 for one bit, 10 for two and 110 for three, so the
        // symbols get 10, 0, 110 and 111 before reversal.
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (unsigned s = 0; s < n; ++s) {
        codes[s] =
            lengths[s] == 0 ? 0 : static_cast<uint16_t>(Reverse(next[lengths[s]]++, lengths[s]));
    }
}

// A code: its lengths and bit-reversed codes.
// The fixed code has 288 literal/length symbols, two of them never sent; their codes are
// counted all the same.
constexpr unsigned kFixedLitLenSymbols = 288;
// The distance and code-length codes use this too, filling just the leading entries.
struct Code {
    uint8_t lengths[kFixedLitLenSymbols] = {};
    uint16_t codes[kFixedLitLenSymbols] = {};
};

// The code-length code's symbols of a dynamic block's lengths: 0 to 15 as themselves, 16 to
// repeat the last length 3 to 6 times, 17 and 18 for 3 to 10 and 11 to 138 zeros.
struct LengthRuns {
    struct Run {
        uint8_t symbol, extra, extraBits;
    };
    std::vector<Run> runs;
    uint32_t counts[19] = {};
    // Counting along with the push ensures that the code built from counts has a code for each
    // run's symbol.
    void Add(uint8_t symbol, uint8_t extra, uint8_t extraBits) {
        runs.push_back({symbol, extra, extraBits});
        ++counts[symbol];
    }
};

// Takes the literal/length and distance lengths as one sequence, so a run may cross from one into
// the other.
LengthRuns RunsOf(const uint8_t *lengths, unsigned n) {
    LengthRuns out;
    out.runs.reserve(n);
    for (unsigned i = 0; i < n;) {
        const uint8_t v = lengths[i];
        unsigned run = 1;
        while (i + run < n && lengths[i + run] == v) {
            ++run;
        }
        i += run;
        if (v == 0) {
            // 140 zeros become one 18 for 138 of them (extra 127), and the last two go out as
            // plain zeros below.
            for (; run >= 11; run -= std::min(run, 138u)) {
                out.Add(18, static_cast<uint8_t>(std::min(run, 138u) - 11), 7);
            }
            if (run >= 3) {
                out.Add(17, static_cast<uint8_t>(run - 3), 3);
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it, so the first of a run is sent as itself:
            // nine 8s become an 8, a 16 for six more and two plain 8s.
            out.Add(v, 0, 0);
            --run;
            for (; run >= 3; run -= std::min(run, 6u)) {
                out.Add(16, static_cast<uint8_t>(std::min(run, 6u) - 3), 2);
            }
        }
        for (; run > 0; --run) {
            out.Add(v, 0, 0);
        }
    }
    return out;
}

// The bits the block's tokens take under the two codes, extra bits included.
uint64_t DataBits(const DeflateHistogram &h, const uint8_t *litLen, const uint8_t *dist) {
    uint64_t bits = 0;
    for (unsigned s = 0; s < kLitLenSymbols; ++s) {
        const unsigned extra = s > kEndOfBlock ? kLengthExtra[s - 257] : 0;
        bits += uint64_t{h.litLen[s]} * (litLen[s] + extra);
    }
    for (unsigned s = 0; s < kDistSymbols; ++s) {
        bits += uint64_t{h.dist[s]} * (dist[s] + DistanceExtra(s));
    }
    return bits;
}

void WriteTokens(const DeflateToken *tokens, size_t count, const Code &litLen, const Code &dist,
                 DeflateBits &bits) {
    for (size_t i = 0; i < count; ++i) {
        const DeflateToken t = tokens[i];
        if (t.distance == 0) {
            bits.Put(litLen.codes[t.lengthOrLiteral], litLen.lengths[t.lengthOrLiteral]);
            continue;
        }
        const unsigned ls = kLengthSymbol[t.lengthOrLiteral];
        // The extra bits sit above the code because the stream goes out least significant bit
        // first. One put carries both: at most 15 + 5 bits here and 15 + 13 for a distance, within
        // Put's 32.
        bits.Put(litLen.codes[257 + ls] | static_cast<uint64_t>(t.lengthOrLiteral - kLengthBase[ls])
                                              << litLen.lengths[257 + ls],
                 litLen.lengths[257 + ls] + kLengthExtra[ls]);
        const unsigned d = t.distance - 1u;
        // Distance 100 gives d = 99, symbol 13 with base 96, and 3 in its five extra bits.
        const unsigned ds = DistanceSymbolLessOne(d);
        bits.Put(dist.codes[ds] | uint64_t{d - DistanceBase(ds)} << dist.lengths[ds],
                 dist.lengths[ds] + DistanceExtra(ds));
    }
    bits.Put(litLen.codes[kEndOfBlock], litLen.lengths[kEndOfBlock]);
}

const Code &FixedLitLen() {
    static const Code code = [] {
        Code c;
        for (unsigned s = 0; s < kFixedLitLenSymbols; ++s) {
            c.lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        }
        // Without the two unsent 8-bit symbols the 9-bit codes would start at 396 rather than 400,
        // and a decoder would misread them.
        CanonicalCodes(c.lengths, kFixedLitLenSymbols, c.codes);
        return c;
    }();
    return code;
}

const Code &FixedDist() {
    static const Code code = [] {
        Code c;
        std::fill(c.lengths, c.lengths + kDistSymbols, 5);
        CanonicalCodes(c.lengths, kDistSymbols, c.codes);
        return c;
    }();
    return code;
}

} // namespace

void DeflateHistogram::Clear() {
    std::memset(litLen, 0, sizeof litLen);
    std::memset(dist, 0, sizeof dist);
}

// The limit must leave room for all counted symbols, 2^limit or more, and n must be at least 2, as
// the case of a lone symbol writes two lengths.
void LimitedCodeLengths(const uint32_t *counts, unsigned n, unsigned limit, uint8_t *lengths) {
    std::memset(lengths, 0, n);
    struct Leaf {
        uint32_t count;
        uint16_t symbol;
    };
    std::vector<Leaf> leaves;
    for (unsigned s = 0; s < n; ++s) {
        if (counts[s] != 0) {
            leaves.push_back({counts[s], static_cast<uint16_t>(s)});
        }
    }
    if (leaves.size() < 2) {
        // One symbol or none: two one-bit codes, the counted symbol's among them.
        const unsigned first = leaves.empty() ? 0 : leaves[0].symbol;
        lengths[first] = 1;
        lengths[first == 0 ? 1 : 0] = 1;
        return;
    }
    // Ties go by symbol, so equal counts give the same lengths whatever order the sort would leave
    // them in.
    std::sort(leaves.begin(), leaves.end(), [](const Leaf &a, const Leaf &b) {
        return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
    });
    // Huffman's tree by two queues: the leaves in order of count, and the inner nodes, which
    // are made in order of weight. Nodes 0..m-1 are the leaves, m.. the inner nodes.
    const size_t m = leaves.size();
    std::vector<uint64_t> weight(2 * m - 1);
    std::vector<uint32_t> parent(2 * m - 1);
    for (size_t i = 0; i < m; ++i) {
        weight[i] = leaves[i].count;
    }
    size_t leaf = 0, inner = m;
    for (size_t made = m; made < 2 * m - 1; ++made) {
        size_t pick[2];
        for (size_t &p : pick) {
            // An inner node not yet made has no weight to compare, so the leaf is taken; on equal
            // weights the leaf goes first too, which keeps the tree shallow.
            if (leaf < m && (inner >= made || weight[leaf] <= weight[inner])) {
                p = leaf++;
            } else {
                p = inner++;
            }
        }
        weight[made] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = static_cast<uint32_t>(made);
    }
    // Depths from the root down: every node's parent was made after it.
    std::vector<uint32_t> depth(2 * m - 1, 0);
    // The last node made is the root; its parent entry was never set and must not be followed.
    for (size_t i = 2 * m - 1; i-- > 0;) {
        depth[i] = i == 2 * m - 2 ? 0 : depth[parent[i]] + 1;
    }
    std::vector<uint32_t> perLength(std::max<size_t>(m, limit) + 2, 0);
    for (size_t i = 0; i < m; ++i) {
        ++perLength[std::min<size_t>(depth[i], limit)];
    }
    // Codes clipped at the limit over-fill it; each round takes one code off the limit's
    // length and splits a shorter code into two one longer, until the code is whole again.
    uint64_t total = 0;
    // Measured in units of the longest code: a code of b bits takes 2^(limit - b) of the 2^limit
    // there are.
    for (unsigned bits = 1; bits <= limit; ++bits) {
        total += uint64_t{perLength[bits]} << (limit - bits);
    }
    // Counts 1, 1, 2, 4, 8 have depths 4, 4, 3, 2, 1. Under a limit of 3 they clip to three codes
    // of 3 bits, one of 2 and one of 1, a total of 9 against 8. One round drops a 3-bit code and
    // splits the 2-bit one, leaving four of 3 bits and one of 1: still five codes, and a total of
    // 8.
    while (total > (uint64_t{1} << limit)) {
        --perLength[limit];
        for (unsigned bits = limit - 1; bits > 0; --bits) {
            if (perLength[bits] != 0) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The rarest symbols take the longest codes.
    size_t next = 0;
    for (unsigned bits = limit; bits > 0; --bits) {
        for (uint32_t k = 0; k < perLength[bits]; ++k) {
            lengths[leaves[next++].symbol] = static_cast<uint8_t>(bits);
        }
    }
}

void DeflateBits::Grow() { bytes_.resize(std::max<size_t>(4096, 2 * bytes_.size())); }

void DeflateBits::PutBytes(const uint8_t *data, size_t n) {
    // The 8 spare bytes leave room for the next Put's eight-byte store.
    if (bytes_.size() < used_ + n + 8) {
        bytes_.resize(std::max(used_ + n + 8, 2 * bytes_.size()));
    }
    std::memcpy(bytes_.data() + used_, data, n);
    used_ += n;
}

// raw must hold the very bytes the tokens stand for, as a stored block copies it and ignores the
// tokens.
void WriteDeflateBlock(const DeflateToken *tokens, size_t count, const DeflateHistogram &histogram,
                       const uint8_t *raw, size_t rawSize, bool final, DeflateBits &bits) {
    DeflateHistogram h = histogram;
    // WriteTokens ends with this symbol once, so it needs a code and its bits belong in the costs.
    h.litLen[kEndOfBlock] = 1;
    Code litLen, dist;
    LimitedCodeLengths(h.litLen, kLitLenSymbols, kMaxCodeBits, litLen.lengths);
    LimitedCodeLengths(h.dist, kDistSymbols, kMaxCodeBits, dist.lengths);
    unsigned litCount = kLitLenSymbols, distCount = kDistSymbols;
    // Trailing zero lengths need not be sent, but the header field holds the count less 257, so
    // that is the floor.
    while (litCount > 257 && litLen.lengths[litCount - 1] == 0) {
        --litCount;
    }
    while (distCount > 1 && dist.lengths[distCount - 1] == 0) {
        --distCount;
    }
    uint8_t all[kLitLenSymbols + kDistSymbols];
    std::memcpy(all, litLen.lengths, litCount);
    std::memcpy(all + litCount, dist.lengths, distCount);
    const LengthRuns runs = RunsOf(all, litCount + distCount);
    Code lengthCode;
    LimitedCodeLengths(runs.counts, 19, kMaxCodeLengthBits, lengthCode.lengths);
    unsigned lengthCount = 19;
    // Trimmed from the end of the written order, not of the symbols; the header's field holds the
    // count less 4.
    while (lengthCount > 4 && lengthCode.lengths[kCodeLengthOrder[lengthCount - 1]] == 0) {
        --lengthCount;
    }

    uint64_t dynamicBits =
        3 + 5 + 5 + 4 + 3 * uint64_t{lengthCount} + DataBits(h, litLen.lengths, dist.lengths);
    for (const LengthRuns::Run &r : runs.runs) {
        dynamicBits += lengthCode.lengths[r.symbol] + r.extraBits;
    }
    const uint64_t fixedBits = 3 + DataBits(h, FixedLitLen().lengths, FixedDist().lengths);
    // Empty data still takes one piece, a stored block of size 0.
    const size_t pieces = std::max<size_t>(1, (rawSize + kMaxStored - 1) / kMaxStored);
    // Padding after the first piece's 3 header bits: 6 bits pending make 9, so 7 more reach the
    // byte. Later pieces start on a byte and pad by 5.
    const unsigned firstPad = (8 - (bits.PendingBits() + 3) % 8) % 8;
    const uint64_t storedBits =
        pieces * (3 + 32) + firstPad + (pieces - 1) * 5 + 8 * uint64_t{rawSize};

    if (storedBits < dynamicBits && storedBits < fixedBits) {
        for (size_t piece = 0; piece < pieces; ++piece) {
            const size_t size = std::min(kMaxStored, rawSize - piece * kMaxStored);
            bits.Put(final && piece + 1 == pieces ? 1 : 0, 1);
            bits.Put(0, 2);
            bits.AlignToByte();
            // The size, then its complement: 5 bytes give 0xFFFA0005.
            bits.Put(size | (~size & 0xFFFF) << 16, 32);
            bits.PutBytes(raw + piece * kMaxStored, size); // no bit pending: they follow whole
        }
        return;
    }
    // A tie goes to the fixed codes.
    if (fixedBits <= dynamicBits) {
        bits.Put(final ? 1 : 0, 1);
        bits.Put(1, 2);
        WriteTokens(tokens, count, FixedLitLen(), FixedDist(), bits);
        return;
    }
    bits.Put(final ? 1 : 0, 1);
    bits.Put(2, 2);
    bits.Put(litCount - 257, 5);
    bits.Put(distCount - 1, 5);
    bits.Put(lengthCount - 4, 4);
    CanonicalCodes(lengthCode.lengths, 19, lengthCode.codes);
    for (unsigned i = 0; i < lengthCount; ++i) {
        bits.Put(lengthCode.lengths[kCodeLengthOrder[i]], 3);
    }
    for (const LengthRuns::Run &r : runs.runs) {
        bits.Put(lengthCode.codes[r.symbol] | uint64_t{r.extra} << lengthCode.lengths[r.symbol],
                 lengthCode.lengths[r.symbol] + r.extraBits);
    }
    // The symbols trimmed from the header have length 0, so running over the full alphabets gives
    // the same codes a decoder builds.
    CanonicalCodes(litLen.lengths, kLitLenSymbols, litLen.codes);
    CanonicalCodes(dist.lengths, kDistSymbols, dist.codes);
    WriteTokens(tokens, count, litLen, dist, bits);
}

} // namespace drawview
