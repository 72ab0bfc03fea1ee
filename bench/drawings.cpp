// drawings.cpp: the benchmark drawings, authored with the drawing encoder.
#include "drawings.h"

#include "drawing_encoder.h"

#include <array>
#include <optional>
#include <string>

namespace benchdraw {

namespace {

using drawenc::Point;

// A small deterministic generator, so that every run authors the same bytes.
struct Lcg {
    // Every Builder starts from this one seed, so two families that make the same sequence of
    // draws author the same content. A draw added to a shared method shifts everything authored
    // after it.
    uint32_t state = 0x2545F491u;
    // The state steps modulo 2^32 and the result is its upper 24 bits, 0 to 16,777,215. The low
    // bits of such a generator repeat after very few steps, and callers take small remainders of
    // the result, so the lowest eight are dropped.
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // The result runs from 0 to range - 1. The range must be above zero, since it is a divisor,
    // and no more than 32768 for the result to fit 16 bits.
    int16_t Coord(int range) { return static_cast<int16_t>(Next() % static_cast<uint32_t>(range)); }
};

// How an encoder other than ours may write the same content (see the variant families).
struct Style {
    // Below 2, Object leaves out trailing group A, and groups B and C with it. Prologue writes the
    // same number into the drawing, so the records and the declared version agree.
    uint16_t objectVersion = 5;
    // 1 in transformEvery objects (0: none) has a shift, a size change and a rotation.
    uint32_t transformEvery = 0;
    // Object also writes group A wherever this is set, even for shapes that ask for no trailing
    // group.
    bool groupsBC = false;       // trailing groups B and C after group A
    bool unusedFilled = false;   // the fields the reader drops hold data, not zeros
    bool escapeFraming = false;  // every length after the escape
    bool skippedRecords = false; // a record of a type the reader skips after every object
    bool otherMix = false;       // the separate encoder's forms together (the *Mix families)
};

// Authors one drawing record by record. The content methods (Shape, TextBlock, SmallGroup and the
// like) draw their values from lcg, build an object record through Object and add the records that
// belong to it; all of them end in AddTaken, which appends to drawing and keeps the totals in out.
// Style changes the form of the records on the way. The order of calls is the order of records in
// the file, so an object and the records that follow it must not be separated.
struct Builder {
    Style style;
    drawenc::Drawing drawing;
    Authored out;
    Lcg lcg;
    bool transformed = false; // the latest header has a transform
    // The reader's header scan has ended: records may be short from now on (the scan frames
    // by the declared lengths, so a short header record would lose it its place).
    bool pastScan = false;

    Builder(Coding coding, const Style &withStyle)
        : style(withStyle),
          drawing(coding == Coding::Dense ? drawenc::BeginDense(2)
                                          : drawenc::Begin(coding == Coding::Plain ? 1 : 2)) {
        // What the encoder has written at the start already counts, so decodedBytes covers the
        // file's beginning as well as its records.
        out.decodedBytes = drawing.bytes.size();
    }

    // Draws one number whatever the outcome. The style tests that guard calls to it come first in
    // their conditions, so families without those styles draw nothing here and keep their
    // sequence.
    bool Chance(uint32_t percent) { return lcg.Next() % 100 < percent; }

    void Add(uint8_t type, const std::vector<uint8_t> &body) { AddTaken(type, body, body.size()); }

    // A record whose framing declares declared bytes while the reader takes the whole body.
    void AddTaken(uint8_t type, const std::vector<uint8_t> &body, size_t declared) {
        // Escape framing is asked for on every record with escapeFraming, or on about one in ten
        // with otherMix. The second test draws from the generator only when otherMix is set.
        const bool escapeAsked = style.escapeFraming || (style.otherMix && Chance(10));
        // A length of 255 or more does not fit the short frame, whose length byte uses 255 as the
        // escape. This test has to match what Framing::Auto does, or decodedBytes drifts from the
        // bytes really framed.
        const bool escape = escapeAsked || declared >= 255;
        drawenc::RecordTaken(drawing, type, static_cast<uint16_t>(declared), body,
                             escapeAsked ? drawenc::Framing::Escape : drawenc::Framing::Auto);
        // The whole body counts, not the declared length, because the whole body is stored. A body
        // of 254 bytes declared in full adds 2 + 254 = 256 under automatic framing; one of 255
        // bytes adds 4 + 255 = 259.
        out.decodedBytes += (escape ? 4 : 2) + body.size();
        ++out.records;
        // Taken after the record is appended, so each entry is the offset just past its record and
        // the next record starts there. RecordDelivery derives frame and body sizes from the
        // differences.
        out.recordEnds.push_back(static_cast<uint32_t>(drawing.bytes.size()));
        // Set only after the first object record has gone out, so that record itself is still
        // declared at its full length: MixObject asks Short before it adds the record.
        pastScan = pastScan || type == drawenc::RecObject;
    }

    // Whether the next object or text record is to be short.
    bool Short() { return style.otherMix && pastScan && Chance(10); }

    // The braces fix the order of the two draws, x before y. The ranges keep points inside the
    // 4000 by 5000 extent that Prologue writes.
    Point Pt() { return {lcg.Coord(4000), lcg.Coord(5000)}; }
    drawenc::FillData Fill() {
        // One draw supplies four bytes from overlapping bit ranges, so they are not independent of
        // each other. A draw of 0x123456 gives 0x42, 0x45, 0x8D and 0x12; the fifth value stays 0.
        const uint32_t r = lcg.Next();
        return {static_cast<uint8_t>(r & 0xC3), static_cast<uint8_t>(r >> 4),
                static_cast<uint8_t>(r >> 10), static_cast<uint8_t>(r >> 16), 0};
    }
    // Runs from 1 to range, both included.
    int16_t NonZero(int range) { return static_cast<int16_t>(1 + lcg.Coord(range)); }

    // The second corner is the first plus 0 to 799, so the box is never inverted, though it can be
    // empty. The largest corner is 2999 + 799 = 3798 by 3999 + 799 = 4798, still inside the
    // extent.
    void BoxAndColour(drawenc::ObjectHeader &h) {
        h.x1 = lcg.Coord(3000);
        h.y1 = lcg.Coord(4000);
        h.x2 = static_cast<int16_t>(h.x1 + lcg.Coord(800));
        h.y2 = static_cast<int16_t>(h.y1 + lcg.Coord(800));
        h.r = static_cast<uint8_t>(lcg.Next());
        h.g = static_cast<uint8_t>(lcg.Next());
        h.b = static_cast<uint8_t>(lcg.Next());
    }

    // A header as the separate encoder writes it: every field set or left at zero on its own.
    drawenc::ObjectHeader MixHeader(int8_t kind) {
        drawenc::ObjectHeader h;
        h.kind = kind;
        h.style = Chance(30) ? static_cast<uint8_t>(lcg.Next()) : 0;
        BoxAndColour(h);
        if (Chance(40)) {
            // This runs from -199 to 200 and can come out as zero. The y shift is at least 1, so
            // the pair as a whole is never zero here; the width and height changes below follow
            // the same pattern.
            h.shiftX = static_cast<int16_t>(NonZero(400) - 200);
            h.shiftY = NonZero(200);
        }
        if (Chance(40)) {
            h.widthChange = static_cast<int16_t>(NonZero(100) - 50);
            h.heightChange = NonZero(50);
        }
        if (Chance(40)) {
            h.angle = NonZero(3599);
        }
        return h;
    }

    // Sets transformed as a side effect, and Object reads it to decide on trailing group A. So
    // each header has to go to Object before the next one is made. The mixed path returns before
    // this and leaves transformed false.
    drawenc::ObjectHeader Header(int8_t kind) {
        if (style.otherMix) {
            return MixHeader(kind);
        }
        drawenc::ObjectHeader h;
        h.kind = kind;
        h.style = static_cast<uint8_t>(lcg.Next() & 7);
        BoxAndColour(h);
        // The zero test guards the remainder and also spares the draw. The choice is random, not
        // periodic: 1 transforms every object, 3 about one in three.
        transformed = style.transformEvery != 0 && lcg.Next() % style.transformEvery == 0;
        if (transformed) {
            h.shiftX = static_cast<int16_t>(1 + lcg.Coord(200));
            h.shiftY = static_cast<int16_t>(1 + lcg.Coord(200));
            h.angle = static_cast<int16_t>(1 + lcg.Coord(3600));
            h.widthChange = static_cast<int16_t>(1 + lcg.Coord(50));
            h.heightChange = static_cast<int16_t>(1 + lcg.Coord(50));
        }
        return h;
    }
    // An object record of the separate encoder: short (55 bytes stored, a length below
    // them), or with trailing group A and up to 40 bytes after it on about half of the rest.
    void MixObject(const drawenc::ObjectHeader &header, const std::vector<uint8_t> &section) {
        // Decided before the body is built, because a short record must not get group A.
        const bool shortRecord = Short();
        std::optional<drawenc::TrailingA> a;
        // The 55 is a percentage and has nothing to do with the 55 stored bytes of a short record.
        // Whether group A is present does not depend on the transform fields MixHeader set.
        if (!shortRecord && Chance(55)) {
            a = drawenc::TrailingA{NonZero(20), 0, 0};
            if (Chance(40)) {
                a->rotShiftX = NonZero(3000);
                a->rotShiftY = lcg.Coord(4000);
            }
        }
        std::vector<uint8_t> body = drawenc::Object(header, section, a);
        if (a) {
            for (uint32_t more = lcg.Next() % 41; more != 0; --more) {
                body.push_back(static_cast<uint8_t>(lcg.Next()));
            }
        }
        // A short record declares anything from 0 to one byte less than its body, while the body
        // is still stored whole.
        AddTaken(drawenc::RecObject, body, shortRecord ? lcg.Next() % body.size() : body.size());
    }

    // Passing trailing as false only drops group A when nothing else needs it: groups B and C come
    // after it in the record, and a transformed object carries its rotation shift in it.
    void Object(const drawenc::ObjectHeader &header, const std::vector<uint8_t> &section,
                bool trailing = true) {
        if (style.otherMix) {
            MixObject(header, section);
            return;
        }
        std::optional<drawenc::TrailingA> a;
        if (trailing || style.groupsBC || transformed) {
            a = drawenc::TrailingA{static_cast<int16_t>(1 + lcg.Coord(20)), 0, 0};
            if (transformed) {
                a->rotShiftX = lcg.Coord(3000);
                a->rotShiftY = lcg.Coord(4000);
            }
        }
        // Dropped only after its values have been drawn, so the version 1 shapes go through the
        // same draws as the plain shapes and differ from them in form, not in content.
        if (style.objectVersion < 2) {
            a.reset();
        }
        const bool bc = a && style.groupsBC;
        std::vector<uint8_t> body = drawenc::Object(header, section, a, bc, bc);
        if (style.unusedFilled) {
            // Header bytes 23 to 33, the section's padding, group A's unused bytes (55 to
            // 59, 62, 63) and groups B and C.
            auto fill = [&](size_t from, size_t to) {
                // The end is exclusive, and the second test clips to the body. An object without
                // trailing groups is 55 bytes long, so the fill from 68 below does nothing for it.
                for (size_t at = from; at < to && at < body.size(); ++at) {
                    body[at] = static_cast<uint8_t>(lcg.Next());
                }
            };
            fill(23, 34);
            fill(34 + section.size(), 55);
            if (a) {
                fill(55, 60);
                // Bytes 60, 61 and 64 to 67 are passed over because they hold the values of group
                // A set above.
                fill(62, 64);
            }
            fill(68, body.size());
        }
        Add(drawenc::RecObject, body);
        // The extra record comes directly after the object, so it would stand between a polygon or
        // text object and its data. StyleOf sets this style only for a family made of plain
        // shapes, which have no such data. The body is 8 to 31 bytes.
        if (style.skippedRecords) {
            std::vector<uint8_t> skipped(8 + lcg.Next() % 24);
            for (uint8_t &byte : skipped) {
                byte = static_cast<uint8_t>(lcg.Next());
            }
            Add(40, skipped);
        }
    }

    // Has to run before any content: the text methods pick font ids 1 to 4, which are the entries
    // made here, with heights 100, 120, 140 and 160.
    void Prologue() {
        Add(drawenc::RecBackgroundColour, drawenc::BackgroundColour(250, 250, 240));
        Add(drawenc::RecExtent, drawenc::Extent(0, 0, 4000, 5000));
        Add(drawenc::RecObjectVersion, drawenc::ObjectVersion(style.objectVersion));
        for (uint8_t id = 1; id <= 4; ++id) {
            drawenc::FontDesc font;
            font.height = static_cast<int16_t>(80 + 20 * id);
            font.weight = 400;
            font.faceName = drawenc::PaddedFaceName(id % 2 == 0 ? "Serif Book" : "Sans");
            Add(drawenc::RecFontEntry, drawenc::FontEntry(id, font));
        }
    }

    // A shape of a kind picked at random: every figure kind, and one in twenty a kind without
    // a figure, whose section the reader skips.
    void MixShape() {
        static constexpr std::array<int8_t, 10> kFigures = {0, 9, 13, 14, 3, 10, 11, 6, 15, 18};
        static constexpr std::array<int8_t, 8> kOthers = {4, 7, 12, 21, 30, 45, 90, -3};
        // None of the kinds in either table is a group kind, so a shape made here is always one
        // object record and can be counted as one member by SmallGroup.
        if (lcg.Next() % 20 == 0) {
            Object(Header(kOthers[lcg.Next() % kOthers.size()]),
                   drawenc::FourPointSection(Fill(), Pt(), Pt(), Pt(), Pt()));
            return;
        }
        const int8_t kind = kFigures[lcg.Next() % kFigures.size()];
        switch (kind) {
        case 3:
        case 10:
        case 11:
            Object(Header(kind), drawenc::TwoPointSection(Fill(), Pt(), Pt(), NonZero(100)));
            break;
        case 6:
            Object(Header(kind), drawenc::LineSection(Pt(), Pt()));
            break;
        case 15:
        case 18:
            Object(Header(kind), drawenc::ThreePointSection(Fill(), Pt(), Pt(), Pt()));
            break;
        // Kinds 0, 9, 13 and 14 arrive here. A kind added to kFigures needs its own case unless
        // its section has four points.
        default:
            Object(Header(kind), drawenc::FourPointSection(Fill(), Pt(), Pt(), Pt(), Pt()));
            break;
        }
    }

    void Shape() {
        if (style.otherMix) {
            MixShape();
            return;
        }
        switch (lcg.Next() % 6) {
        case 0:
            Object(Header(3), drawenc::TwoPointSection(Fill(), Pt(), Pt(), int16_t{40}));
            break;
        case 1:
            Object(Header(0), drawenc::FourPointSection(Fill(), Pt(), Pt(), Pt(), Pt()));
            break;
        case 2:
            // The false leaves out trailing group A, as in the last case, so a plain drawing holds
            // object records of both lengths.
            Object(Header(6), drawenc::LineSection(Pt(), Pt()), false);
            break;
        case 3:
            Object(Header(15), drawenc::ThreePointSection(Fill(), Pt(), Pt(), Pt()));
            break;
        case 4:
            Object(Header(11), drawenc::TwoPointSection(Fill(), Pt(), Pt(), int16_t{60}));
            break;
        default:
            Object(Header(10), drawenc::TwoPointSection(Fill(), Pt(), Pt(), int16_t{0}), false);
            break;
        }
    }

    void Polygon() {
        // From 2000 to 7999 points, each one a step of -20 to 20 in x and y from the one before,
        // starting at a random place.
        const size_t count = 2000 + lcg.Next() % 6000;
        std::vector<Point> points(count);
        Point at = Pt();
        for (Point &p : points) {
            at.x = static_cast<int16_t>(at.x + lcg.Coord(41) - 20);
            at.y = static_cast<int16_t>(at.y + lcg.Coord(41) - 20);
            p = at;
        }
        Object(Header(PolyKind()), drawenc::PolySection(Fill(), 0));
        // The points belong to the object just added, so this record must follow it directly.
        Add(drawenc::RecPointData, drawenc::PointData(points));
    }

    // Polygon or polyline; the separate encoder's of every poly kind.
    int8_t PolyKind() {
        // Indexed at random, so an entry's weight is its number of appearances. Outside otherMix
        // the choice is between 1 and 8 only.
        static constexpr std::array<int8_t, 6> kPolys = {1, 8, 16, 19, 23, 24};
        if (style.otherMix) {
            return kPolys[lcg.Next() % kPolys.size()];
        }
        return lcg.Next() % 2 == 0 ? 1 : 8;
    }

    // Text block kind: 25, or 25 and 29 from the separate encoder.
    int8_t BlockKind() { return style.otherMix && lcg.Next() % 2 != 0 ? 29 : 25; }

    // The header of a text block, short when the separate encoder makes it so.
    void AddTextHeader(const std::vector<uint8_t> &body) {
        AddTaken(drawenc::RecTextHeader, body, Short() ? lcg.Next() % body.size() : body.size());
    }

    // A text line; a short one declares a length that ends inside its last sub-record, which
    // the reader still reads whole.
    void AddTextLine(const std::vector<drawenc::SubRecord> &subs) {
        const std::vector<uint8_t> body = drawenc::TextLine(subs);
        size_t declared = body.size();
        if (Short() && !subs.empty()) {
            // Cuts between 1 byte and all but 1 byte of the last sub-record: with 10 bytes there,
            // 1 to 9 are cut and at least one stays declared. The last sub-record must have two
            // bytes or more, or the remainder would divide by zero; the callers here end each line
            // with a string.
            declared -= 1 + lcg.Next() % (subs.back().size() - 1);
        }
        AddTaken(drawenc::RecTextLine, body, declared);
    }

    // Copies exactly length characters from a random place in the text, going round to its start
    // at the end. It costs one draw whatever the length.
    std::string Words(size_t length) {
        static constexpr std::string_view kText =
            "Every drawing of the archive is indexed by its text: the titles, the labels of the "
            "parts and the notes beside them, set in a few fonts at a few sizes. ";
        std::string s;
        size_t at = lcg.Next() % kText.size();
        while (s.size() < length) {
            s += kText[at];
            at = (at + 1) % kText.size();
        }
        return s;
    }

    void TextBlock() {
        if (lcg.Next() % 4 == 0) {
            // Made before the object because the object's section stores the number of characters,
            // which has to match the string record after it.
            const std::string chars = Words(20 + lcg.Next() % 60);
            Object(Header(5),
                   drawenc::TextStringSection(static_cast<uint8_t>(1 + lcg.Next() % 4),
                                              static_cast<int16_t>(chars.size()), 120, 0,
                                              lcg.Coord(3000), lcg.Coord(4000), 0),
                   false);
            Add(drawenc::RecTextString, drawenc::TextString(chars));
            return;
        }
        // From 2 to 6 lines. The text header stores this count, and the loop below must add
        // exactly that many line records.
        const int lines = 2 + static_cast<int>(lcg.Next() % 5);
        Object(Header(BlockKind()),
               drawenc::TextBlockSection(lcg.Coord(3000), lcg.Coord(4000), true));
        AddTextHeader(drawenc::TextHeader(0, static_cast<uint8_t>(1 + lcg.Next() % 4), 0, 100,
                                          static_cast<int16_t>(lines)));
        for (int i = 0; i < lines; ++i) {
            std::vector<drawenc::SubRecord> subs;
            // Only the first line sets a font; the later lines add none of their own.
            if (i == 0) {
                subs.push_back(drawenc::SubFont(static_cast<uint8_t>(1 + lcg.Next() % 4), 1, 110));
            }
            subs.push_back(drawenc::SubString(0, 0, Words(30 + lcg.Next() % 90)));
            AddTextLine(subs);
        }
    }

    // Text as an encoder that writes every string with its own font may: lines of several
    // short strings, each after a font sub-record, some after an angle.
    void TextShort() {
        const int lines = 1 + static_cast<int>(lcg.Next() % 4);
        Object(Header(BlockKind()),
               drawenc::TextBlockSection(lcg.Coord(3000), lcg.Coord(4000), true));
        AddTextHeader(drawenc::TextHeader(0, static_cast<uint8_t>(1 + lcg.Next() % 4), 0, 100,
                                          static_cast<int16_t>(lines)));
        for (int i = 0; i < lines; ++i) {
            std::vector<drawenc::SubRecord> subs;
            const int strings = 2 + static_cast<int>(lcg.Next() % 4);
            for (int j = 0; j < strings; ++j) {
                subs.push_back(drawenc::SubFont(static_cast<uint8_t>(1 + lcg.Next() % 4),
                                                static_cast<uint8_t>(lcg.Next() % 16),
                                                static_cast<int16_t>(80 + lcg.Coord(60))));
                if (lcg.Next() % 4 == 0) {
                    subs.push_back(drawenc::SubAngle(lcg.Coord(3600)));
                }
                // The string goes last in each round, so a line always ends in one, which
                // AddTextLine relies on when it cuts a line short.
                subs.push_back(drawenc::SubString(lcg.Coord(400), 0, Words(2 + lcg.Next() % 12)));
            }
            AddTextLine(subs);
        }
    }

    // Single strings only, short ones, as labels are.
    void TextStrings() {
        const std::string chars = Words(4 + lcg.Next() % 20);
        Object(Header(5), drawenc::TextStringSection(static_cast<uint8_t>(1 + lcg.Next() % 4),
                                                     static_cast<int16_t>(chars.size()), 120, 0,
                                                     lcg.Coord(3000), lcg.Coord(4000),
                                                     static_cast<uint8_t>(lcg.Next() & 0x1F)));
        Add(drawenc::RecTextString, drawenc::TextString(chars));
    }

    // Polygons and polylines of a few points each, as drawn by hand.
    void PolygonShort() {
        const size_t count = 3 + lcg.Next() % 40;
        std::vector<Point> points(count);
        for (Point &p : points) {
            // Unlike Polygon's small steps, each of the 3 to 42 points is drawn anywhere in the
            // extent.
            p = Pt();
        }
        Object(Header(PolyKind()), drawenc::PolySection(Fill(), 0));
        Add(drawenc::RecPointData, drawenc::PointData(points));
    }

    // A small group of shapes at the top level.
    void SmallGroup() {
        const int members = 2 + static_cast<int>(lcg.Next() % 4);
        static constexpr std::array<int8_t, 4> kGroups = {17, 20, 27, 28};
        const int8_t kind = style.otherMix ? kGroups[lcg.Next() % kGroups.size()] : int8_t{20};
        // The section declares 2 to 5 members, and the loop must supply exactly that many. Shape
        // adds one object record per call in the families that come here.
        Object(Header(kind), drawenc::GroupSection(Fill(), static_cast<uint16_t>(members)));
        for (int i = 0; i < members; ++i) {
            Shape();
        }
    }

    // Everything in one drawing, in the proportions of a typical diagram.
    void Mixed() {
        // Of twenty equal picks, 10 give a shape, 3 a short polygon, 1 a text block, 1 short text,
        // 2 a single string and 3 a group. These are shares of calls, not of bytes.
        const uint32_t pick = lcg.Next() % 20;
        if (pick < 10) {
            Shape();
        } else if (pick < 13) {
            PolygonShort();
        } else if (pick < 14) {
            TextBlock();
        } else if (pick < 15) {
            TextShort();
        } else if (pick < 17) {
            TextStrings();
        } else {
            SmallGroup();
        }
    }

    void GroupNest() {
        constexpr int kDepth = 16;
        static constexpr std::array<int8_t, 3> kKinds = {20, 28, 17};
        for (int level = 0; level < kDepth; ++level) {
            // Each group declares one member, which is the next group, and the innermost holds the
            // shape added after the loop. One call therefore adds 17 object records, and group A
            // is on every second level.
            Object(Header(kKinds[static_cast<size_t>(level) % kKinds.size()]),
                   drawenc::GroupSection(Fill(), 1), level % 2 == 0);
        }
        Object(Header(3), drawenc::TwoPointSection(Fill(), Pt(), Pt(), int16_t{40}));
    }
};

} // namespace

std::string_view NameOf(Family family) {
    switch (family) {
    case Family::Shapes:
        return "shapes";
    case Family::Points:
        return "points";
    case Family::Text:
        return "text";
    case Family::Groups:
        return "groups";
    case Family::XShapes:
        return "xshapes";
    case Family::ShapesTransformed:
        return "shapes_xform";
    case Family::ShapesVersion1:
        return "shapes_v1";
    case Family::ShapesTrailing:
        return "shapes_bc";
    case Family::ShapesEscaped:
        return "shapes_esc";
    case Family::ShapesSkipped:
        return "shapes_skip";
    case Family::TextShort:
        return "text_short";
    case Family::TextStrings:
        return "text_str";
    case Family::PointsShort:
        return "points_short";
    case Family::Mixed:
        return "mixed";
    case Family::ShapesMix:
        return "shapes_mix";
    case Family::TextMix:
        return "text_mix";
    case Family::MixedMix:
        return "mixed_mix";
    case Family::PointsMix:
        return "points_mix";
    }
    // Reached only by a value that is no enumerator. With no default above, a compiler that checks
    // switches over enums can point out a family that has no name.
    return "?";
}

std::string_view NameOf(Coding coding) {
    switch (coding) {
    case Coding::Plain:
        return "plain";
    case Coding::RunLength:
        return "rle";
    case Coding::Dense:
        return "dense";
    }
    return "?";
}

namespace {

// Families that share a content method in Author are told apart here. Those that fall to the
// default take the plain style and differ by their content alone.
Style StyleOf(Family family) {
    Style style;
    switch (family) {
    case Family::ShapesTransformed:
        style.transformEvery = 1;
        break;
    case Family::ShapesVersion1:
        style.objectVersion = 1;
        break;
    case Family::XShapes:
        style.transformEvery = 1;
        style.groupsBC = true;
        style.unusedFilled = true;
        break;
    case Family::Mixed:
        style.transformEvery = 3;
        style.groupsBC = true;
        style.unusedFilled = true;
        break;
    case Family::ShapesTrailing:
        style.groupsBC = true;
        style.unusedFilled = true;
        break;
    case Family::ShapesEscaped:
        style.escapeFraming = true;
        break;
    case Family::ShapesSkipped:
        style.skippedRecords = true;
        break;
    case Family::ShapesMix:
    case Family::TextMix:
    case Family::MixedMix:
    case Family::PointsMix:
        style.otherMix = true;
        break;
    default:
        break;
    }
    return style;
}

} // namespace

Authored Author(Family family, Coding coding, size_t decodedBytes) {
    Builder b(coding, StyleOf(family));
    // An eighth more than the target leaves room for the last unit to run past it and for the end
    // record: 1,000,000 reserves 1,125,000.
    b.drawing.bytes.reserve(decodedBytes + decodedBytes / 8);
    b.Prologue();
    // The size before coding is what counts, and it is tested only between whole units, so a group
    // or text block is never cut off and the result can exceed the target. Each pass must add
    // records: a new family without a case below would keep this loop running forever.
    while (b.out.decodedBytes < decodedBytes) {
        switch (family) {
        case Family::Shapes:
        case Family::XShapes:
        case Family::ShapesTransformed:
        case Family::ShapesVersion1:
        case Family::ShapesTrailing:
        case Family::ShapesEscaped:
        case Family::ShapesSkipped:
        case Family::ShapesMix:
            b.Shape();
            break;
        case Family::TextShort:
            b.TextShort();
            break;
        case Family::TextStrings:
            b.TextStrings();
            break;
        case Family::PointsShort:
            b.PolygonShort();
            break;
        case Family::Mixed:
        case Family::MixedMix:
            b.Mixed();
            break;
        case Family::Points:
        case Family::PointsMix:
            b.Polygon();
            break;
        case Family::Text:
        case Family::TextMix:
            b.TextBlock();
            break;
        case Family::Groups:
            b.GroupNest();
            break;
        }
    }
    // Added after the loop, so even a target smaller than the prologue yields a drawing that ends
    // properly. RecordDelivery aborts if the drawing's end is not delivered.
    b.Add(drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    b.out.runCodes = b.drawing.runCodes;
    b.out.bytes = std::move(b.drawing.bytes);
    // A member of a local object is not moved on return by itself, so without the move the whole
    // byte vector would be copied.
    return std::move(b.out);
}

} // namespace benchdraw
