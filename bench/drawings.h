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
    // Two families that look like another encoder's output rather than like ours: every
    // object with a transform and all three trailing groups, the fields the reader drops
    // holding data (a version-5 encoder that writes every field), and one drawing of every
    // kind of content written the same way.
    XShapes, // the shapes so, each with a shift, a size change and a rotation
    Mixed,   // shapes (a third with transforms), short polygons, text (some of it as lines of
             // short strings each after its own font), single strings and small groups
    // Four families as a separate encoder writes them, all its forms together: a tenth of the
    // records of every type with the length after the escape; a tenth of the object and text
    // records short (their declared length below what the reader takes, the bytes it takes
    // stored all the same); object kinds picked at random, a random style byte on 30% of the
    // objects; about half the objects with trailing group A and then 0 to 40 further bytes;
    // the shift, the size change, the angle and the rotation shift each non-zero on 40%.
    ShapesMix, // the shapes so, of every figure kind (and a few kinds without a figure)
    TextMix,   // the text so, blocks of kind 25 or 29
    MixedMix,  // the mixed content so, groups of every group kind
    PointsMix, // the polygons so, of every poly kind
    // The single forms of other encoders that the families above leave out, one at a time
    // (filter_bench --variants):
    ShapesTransformed, // the shapes with a shift, size change and rotation on every object
    ShapesVersion1,    // the shapes in object version 1: no trailing group A
    ShapesTrailing,    // the shapes with trailing groups B and C, unused fields not zero
    ShapesEscaped,     // the shapes with every length after the escape
    ShapesSkipped,     // the shapes, each followed by a record of a type the reader skips
    TextShort,         // text lines of several short strings, each after its own font
    TextStrings,       // short single strings only
    PointsShort,       // polygons of 3 to 42 points
};

std::string_view NameOf(Family family);

// How the record bodies are stored: plain (version 1), run-length encoded in the shortest
// form, each body on its own (version 2), or run-length encoded in the encoder's dense mode,
// with runs of one and two copies and runs that go on into the next record (version 2).
enum class Coding { Plain, RunLength, Dense };

std::string_view NameOf(Coding coding);

struct Authored {
    std::vector<uint8_t> bytes;
    size_t decodedBytes = 0; // the size of the same drawing stored plain
    size_t records = 0;
    size_t runCodes = 0; // the run codes in the record bodies; 0 for a plain drawing
    // Where each record ends in a plain drawing's file (a short record's end is where the
    // bytes its reader takes end, past its declared length). In a dense one, a run that goes
    // on into the next record is not yet written when its record ends.
    std::vector<uint32_t> recordEnds;
};

// A drawing of the family with at least decodedBytes of content, stored as coding says. The
// content depends only on the family and the size, so the drawings of one size decode to the
// same records in every coding.
Authored Author(Family family, Coding coding, size_t decodedBytes);

} // namespace benchdraw
