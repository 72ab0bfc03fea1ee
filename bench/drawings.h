// drawings.h: drawings authored at scale for the benchmarks and the fast-path traces, one family
// per kind of content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace benchdraw {

enum class Family {
    Shapes, // many small object records: rectangles, lines, four- and three-point shapes
    Points, // polygons with long point lists
    Text,   // text blocks of several lines and single strings with their characters
    Groups, // groups nested sixteen deep around one shape
};

std::string_view NameOf(Family family);

struct Authored {
    std::vector<uint8_t> bytes;
    size_t decodedBytes = 0; // the size of the same drawing stored plain
    size_t records = 0;
};

// A drawing of the family with at least decodedBytes of content, plain or run-length encoded.
// The content depends only on the family and the size, so the plain and the run-length
// drawings of one size decode to the same records.
Authored Author(Family family, bool runLength, size_t decodedBytes);

} // namespace benchdraw
