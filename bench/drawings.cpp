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
    uint32_t state = 0x2545F491u;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int16_t Coord(int range) { return static_cast<int16_t>(Next() % static_cast<uint32_t>(range)); }
};

// How an encoder other than ours may write the same content (see the variant families).
struct Style {
    uint16_t objectVersion = 5;
    // 1 in transformEvery objects (0: none) has a shift, a size change and a rotation.
    uint32_t transformEvery = 0;
    bool groupsBC = false;       // trailing groups B and C after group A
    bool unusedFilled = false;   // the fields the reader drops hold data, not zeros
    bool escapeFraming = false;  // every length after the escape
    bool skippedRecords = false; // a record of a type the reader skips after every object
};

struct Builder {
    Style style;
    drawenc::Drawing drawing;
    Authored out;
    Lcg lcg;
    bool transformed = false; // the latest header has a transform

    Builder(Coding coding, const Style &withStyle)
        : style(withStyle),
          drawing(coding == Coding::Dense ? drawenc::BeginDense(2)
                                          : drawenc::Begin(coding == Coding::Plain ? 1 : 2)) {
        out.decodedBytes = drawing.bytes.size();
    }

    void Add(uint8_t type, const std::vector<uint8_t> &body) {
        const bool escape = style.escapeFraming || body.size() >= 255;
        drawenc::Record(drawing, type, body,
                        style.escapeFraming ? drawenc::Framing::Escape : drawenc::Framing::Auto);
        out.decodedBytes += (escape ? 4 : 2) + body.size();
        ++out.records;
    }

    Point Pt() { return {lcg.Coord(4000), lcg.Coord(5000)}; }
    drawenc::FillData Fill() {
        const uint32_t r = lcg.Next();
        return {static_cast<uint8_t>(r & 0xC3), static_cast<uint8_t>(r >> 4),
                static_cast<uint8_t>(r >> 10), static_cast<uint8_t>(r >> 16), 0};
    }
    drawenc::ObjectHeader Header(int8_t kind) {
        drawenc::ObjectHeader h;
        h.kind = kind;
        h.style = static_cast<uint8_t>(lcg.Next() & 7);
        h.x1 = lcg.Coord(3000);
        h.y1 = lcg.Coord(4000);
        h.x2 = static_cast<int16_t>(h.x1 + lcg.Coord(800));
        h.y2 = static_cast<int16_t>(h.y1 + lcg.Coord(800));
        h.r = static_cast<uint8_t>(lcg.Next());
        h.g = static_cast<uint8_t>(lcg.Next());
        h.b = static_cast<uint8_t>(lcg.Next());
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
    void Object(const drawenc::ObjectHeader &header, const std::vector<uint8_t> &section,
                bool trailing = true) {
        std::optional<drawenc::TrailingA> a;
        if (trailing || style.groupsBC || transformed) {
            a = drawenc::TrailingA{static_cast<int16_t>(1 + lcg.Coord(20)), 0, 0};
            if (transformed) {
                a->rotShiftX = lcg.Coord(3000);
                a->rotShiftY = lcg.Coord(4000);
            }
        }
        if (style.objectVersion < 2) {
            a.reset();
        }
        const bool bc = a && style.groupsBC;
        std::vector<uint8_t> body = drawenc::Object(header, section, a, bc, bc);
        if (style.unusedFilled) {
            // Header bytes 23 to 33, the section's padding, group A's unused bytes (55 to
            // 59, 62, 63) and groups B and C.
            auto fill = [&](size_t from, size_t to) {
                for (size_t at = from; at < to && at < body.size(); ++at) {
                    body[at] = static_cast<uint8_t>(lcg.Next());
                }
            };
            fill(23, 34);
            fill(34 + section.size(), 55);
            if (a) {
                fill(55, 60);
                fill(62, 64);
            }
            fill(68, body.size());
        }
        Add(drawenc::RecObject, body);
        if (style.skippedRecords) {
            std::vector<uint8_t> skipped(8 + lcg.Next() % 24);
            for (uint8_t &byte : skipped) {
                byte = static_cast<uint8_t>(lcg.Next());
            }
            Add(40, skipped);
        }
    }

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

    void Shape() {
        switch (lcg.Next() % 6) {
        case 0:
            Object(Header(3), drawenc::TwoPointSection(Fill(), Pt(), Pt(), int16_t{40}));
            break;
        case 1:
            Object(Header(0), drawenc::FourPointSection(Fill(), Pt(), Pt(), Pt(), Pt()));
            break;
        case 2:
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
        const size_t count = 2000 + lcg.Next() % 6000;
        std::vector<Point> points(count);
        Point at = Pt();
        for (Point &p : points) {
            at.x = static_cast<int16_t>(at.x + lcg.Coord(41) - 20);
            at.y = static_cast<int16_t>(at.y + lcg.Coord(41) - 20);
            p = at;
        }
        Object(Header(lcg.Next() % 2 == 0 ? 1 : 8), drawenc::PolySection(Fill(), 0));
        Add(drawenc::RecPointData, drawenc::PointData(points));
    }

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
            const std::string chars = Words(20 + lcg.Next() % 60);
            Object(Header(5),
                   drawenc::TextStringSection(static_cast<uint8_t>(1 + lcg.Next() % 4),
                                              static_cast<int16_t>(chars.size()), 120, 0,
                                              lcg.Coord(3000), lcg.Coord(4000), 0),
                   false);
            Add(drawenc::RecTextString, drawenc::TextString(chars));
            return;
        }
        const int lines = 2 + static_cast<int>(lcg.Next() % 5);
        Object(Header(25), drawenc::TextBlockSection(lcg.Coord(3000), lcg.Coord(4000), true));
        Add(drawenc::RecTextHeader, drawenc::TextHeader(0, static_cast<uint8_t>(1 + lcg.Next() % 4),
                                                        0, 100, static_cast<int16_t>(lines)));
        for (int i = 0; i < lines; ++i) {
            std::vector<drawenc::SubRecord> subs;
            if (i == 0) {
                subs.push_back(drawenc::SubFont(static_cast<uint8_t>(1 + lcg.Next() % 4), 1, 110));
            }
            subs.push_back(drawenc::SubString(0, 0, Words(30 + lcg.Next() % 90)));
            Add(drawenc::RecTextLine, drawenc::TextLine(subs));
        }
    }

    // Text as an encoder that writes every string with its own font may: lines of several
    // short strings, each after a font sub-record, some after an angle.
    void TextShort() {
        const int lines = 1 + static_cast<int>(lcg.Next() % 4);
        Object(Header(25), drawenc::TextBlockSection(lcg.Coord(3000), lcg.Coord(4000), true));
        Add(drawenc::RecTextHeader, drawenc::TextHeader(0, static_cast<uint8_t>(1 + lcg.Next() % 4),
                                                        0, 100, static_cast<int16_t>(lines)));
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
                subs.push_back(drawenc::SubString(lcg.Coord(400), 0, Words(2 + lcg.Next() % 12)));
            }
            Add(drawenc::RecTextLine, drawenc::TextLine(subs));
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
            p = Pt();
        }
        Object(Header(lcg.Next() % 2 == 0 ? 1 : 8), drawenc::PolySection(Fill(), 0));
        Add(drawenc::RecPointData, drawenc::PointData(points));
    }

    // A small group of shapes at the top level.
    void SmallGroup() {
        const int members = 2 + static_cast<int>(lcg.Next() % 4);
        Object(Header(20), drawenc::GroupSection(Fill(), static_cast<uint16_t>(members)));
        for (int i = 0; i < members; ++i) {
            Shape();
        }
    }

    // Everything in one drawing, in the proportions of a typical diagram.
    void Mixed() {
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
    }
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
    default:
        break;
    }
    return style;
}

} // namespace

Authored Author(Family family, Coding coding, size_t decodedBytes) {
    Builder b(coding, StyleOf(family));
    b.drawing.bytes.reserve(decodedBytes + decodedBytes / 8);
    b.Prologue();
    while (b.out.decodedBytes < decodedBytes) {
        switch (family) {
        case Family::Shapes:
        case Family::XShapes:
        case Family::ShapesTransformed:
        case Family::ShapesVersion1:
        case Family::ShapesTrailing:
        case Family::ShapesEscaped:
        case Family::ShapesSkipped:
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
            b.Mixed();
            break;
        case Family::Points:
            b.Polygon();
            break;
        case Family::Text:
            b.TextBlock();
            break;
        case Family::Groups:
            b.GroupNest();
            break;
        }
    }
    b.Add(drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    b.out.bytes = std::move(b.drawing.bytes);
    return std::move(b.out);
}

size_t RunCodes(const std::vector<uint8_t> &bytes) {
    const std::optional<drawenc::ReadBack> back = drawenc::ReadRecords(bytes);
    return back ? back->runCodes : 0;
}

} // namespace benchdraw
