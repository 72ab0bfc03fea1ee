// drawing_report.cpp: one read of a drawing into its verdict, its facts and its strings.
#include "host/inspect/drawing_report.h"

#include "host/dump/dump_format.h"
#include "host/dump/payload.h"
#include "host/dump/vocabulary.h"
#include "host/text/charsets.h"
#include "host/text/font_resolver.h"
#include "record_types.h"

#include <cstring>

namespace drawview {

namespace {

// Runs one drawing through the filter, keeps what arrives as a report, and turns that report into
// named values or text. ReportDrawing walks the framing first, then hands the filter a ReportSink
// that writes straight into the report; CheckDrawing makes a similar read but keeps the verdict
// alone. The sink works in delivery order: the latest font item and the current block number
// decide what is stored with a string. InfoValue builds the list of fields and InfoText prints
// that same list, so a field added to the first also shows in the second.
constexpr double kMillimetresPerInch = 25.4;

// Gathers the report from the items, as the dump decodes them.
class ReportSink : public ItemSink {
  public:
    // Keeps a reference, so the report must outlive the sink.
    explicit ReportSink(DrawingReport &report) : r_(report) {}
    void SectionKind(uint16_t kind) override { r_.sectionKind = kind; }
    void DrawingHeader(const VwDrawingHeader &header) override {
        r_.gotHeader = true;
        r_.header = header;
    }
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *p) override {
        // Counted before the payload is looked at, so an item with no payload still shows in the
        // totals. A code met for the first time starts from 0.
        ++r_.itemsByCode[code];
        // A text object delivers its text colour first, then one string a line; a string
        // of its own has no text colour. So a block opens at a text colour, and at every
        // string that no text colour led up to since the last figure other than text.
        if (code == VW_ITEM_TEXT_COLOUR) {
            // Text colour, "A", "B", a line figure, "C", "D" gives blocks 0, 0, 1, 2: the colour
            // joins A and B, the line clears colourBlock_, and C and D then each open a block.
            colourBlock_ = true;
            blockOpen_ = false;
        } else if (!state && code != VW_ITEM_TEXT) {
            // State items do not come here, so a font change between two strings of a text object
            // does not split its block.
            colourBlock_ = false;
        }
        if (p == nullptr) {
            return;
        }
        // A font item too short for the struct leaves the previous font in force; bytes beyond the
        // struct are ignored. The copy avoids reading the struct through a pointer that may not be
        // aligned for it.
        if (code == VW_ITEM_FONT && size >= sizeof font_) {
            std::memcpy(&font_, p, sizeof font_);
            Met(font_);
        } else if (code == VW_ITEM_GROUP_BEGIN || code == VW_ITEM_SPAN_BEGIN) {
            ++r_.groups;
        } else if (code == VW_ITEM_TEXT && size >= 8) {
            // The position is two signed 16-bit numbers at bytes 0 and 2, and the string runs from
            // byte 8 to the end. A payload of 11 bytes holds 3 bytes of text; one of exactly 8
            // still adds an empty string.
            TextString t;
            t.x = I16(p, 0);
            t.y = I16(p, 2);
            t.text = DecodeText(std::string_view(reinterpret_cast<const char *>(p + 8), size - 8u),
                                font_.charSet);
            t.face = FaceNameText(font_);
            t.height = font_.height;
            t.angle = font_.escapement;
            if (!colourBlock_ || !blockOpen_) {
                // The first string stays in block 0. Later openings add one, so block numbers have
                // no gaps and InfoValue can take the last one plus 1 as the count.
                block_ += r_.strings.empty() ? 0 : 1;
                blockOpen_ = true;
            }
            t.block = block_;
            r_.strings.push_back(std::move(t));
        }
    }

  private:
    void Met(const VwFontDesc &font) {
        // All three parts make the identity: the same face met with another character set becomes
        // a second entry.
        FontSeen seen{FaceNameText(font), ResolveFont(font)->resolved, font.charSet};
        for (const FontSeen &f : r_.fonts) {
            if (f.face == seen.face && f.resolved == seen.resolved && f.charSet == seen.charSet) {
                return;
            }
        }
        r_.fonts.push_back(std::move(seen));
    }

    DrawingReport &r_;
    // Zeroed, so a string that arrives before any font item is decoded with character set 0 and
    // reported with height and angle 0.
    VwFontDesc font_{};
    int block_ = 0;
    bool colourBlock_ = false; // a text colour opened the block, and no other figure came since
    bool blockOpen_ = false;   // the block has its first string
};

// The kind must be set along with the fields, since a new Value is an Int and readers such as
// InfoText choose by kind.
Value Object(std::vector<Field> fields) {
    Value v;
    v.kind = Value::Kind::Object;
    v.fields = std::move(fields);
    return v;
}

Value List(std::vector<Value> items) {
    Value v;
    v.kind = Value::Kind::List;
    v.items = std::move(items);
    return v;
}

// A size in units to inches and millimetres (0 units to the inch gives 0).
double Inches(int units, int perInch) {
    // The cast comes before the division to keep the fraction: 500 units at 1000 to the inch give
    // 0.5, where integer division would give 0.
    return perInch == 0 ? 0 : static_cast<double>(units) / perInch;
}

} // namespace

const char *VerdictWord(ReadStatus status) {
    switch (status) {
    case ReadStatus::Ok:
        return "whole";
    case ReadStatus::Damaged:
        return "damaged";
    case ReadStatus::NotADrawing:
        return "not-a-drawing";
    case ReadStatus::Failed:
        return "failed";
    }
    // Reached by a status outside the listed ones, which then reads as a failure.
    return "failed";
}

DrawingReport ReportDrawing(const Filter &filter, DrawingSource &source) {
    DrawingReport report;
    report.framing = WalkFraming(source);
    ReportSink sink(report);
    ReadOptions options;
    options.dropFiller = true; // what a damaged file holds past its whole records is not its
    ReadResult read = ReadDrawing(filter, source, sink, options);
    report.check.status = read.status;
    report.check.reason = read.error;
    return report;
}

CheckReport CheckDrawing(const Filter &filter, DrawingSource &source) {
    // The base sink is passed as it stands, so no item is kept. The options stay at their
    // defaults, while ReportDrawing also asks for the filler to be dropped.
    ItemSink nothing;
    ReadResult read = ReadDrawing(filter, source, nothing);
    return {read.status, read.error};
}

Value InfoValue(const DrawingReport &r, const std::string &file) {
    std::vector<Field> f;
    f.emplace_back("file", Value::Text(file));
    f.emplace_back("verdict", Value::Word(VerdictWord(r.check.status)));
    if (r.check.status != ReadStatus::Ok) {
        f.emplace_back("reason", Value::Text(r.check.reason));
    }
    // These two verdicts end the record after file, verdict and reason. A damaged drawing goes on,
    // and reports what was read before the damage.
    if (r.check.status == ReadStatus::NotADrawing || r.check.status == ReadStatus::Failed) {
        return Object(std::move(f));
    }
    const FramingWalk &w = r.framing;
    f.emplace_back("version", Value::Int(w.version));
    f.emplace_back("coding", Value::Word(w.runLength ? "run-length" : "plain"));
    f.emplace_back("section-kind", Value::Int(r.sectionKind));
    if (r.gotHeader) {
        const VwDrawingHeader &h = r.header;
        const int width = h.right - h.left, height = h.bottom - h.top;
        f.emplace_back("extent", Object({{"left", Value::Int(h.left)},
                                         {"top", Value::Int(h.top)},
                                         {"right", Value::Int(h.right)},
                                         {"bottom", Value::Int(h.bottom)},
                                         {"width", Value::Int(width)},
                                         {"height", Value::Int(height)}}));
        f.emplace_back("units-per-inch",
                       Object({{"x", Value::Int(h.unitsX)}, {"y", Value::Int(h.unitsY)}}));
        // A width of 2540 units at 1000 to the inch is printed as 2.540 inches and 64.5 mm. The
        // millimetres come from the unrounded inches, so the two roundings do not add up.
        const double wi = Inches(width, h.unitsX), hi = Inches(height, h.unitsY);
        f.emplace_back("size-inches",
                       Object({{"width", Value::Fixed(wi, 3)}, {"height", Value::Fixed(hi, 3)}}));
        f.emplace_back("size-mm", Object({{"width", Value::Fixed(wi * kMillimetresPerInch, 1)},
                                          {"height", Value::Fixed(hi * kMillimetresPerInch, 1)}}));
        f.emplace_back("background", Value::Word(ColourText(h.backgroundColour)));
    }
    std::vector<Value> records;
    for (int type = 0; type < 256; ++type) {
        // Types that do not occur are left out; the rest are listed by rising type number.
        if (uint32_t n = w.byType[static_cast<size_t>(type)]) {
            const char *name = drawenc::RecordTypeName(static_cast<uint8_t>(type));
            records.push_back(Object({{"type", Value::Int(type)},
                                      {"name", Value::Text(name != nullptr ? name : "")},
                                      {"count", Value::Int(n)}}));
        }
    }
    f.emplace_back("records", Value::Int(w.records));
    f.emplace_back("records-by-type", List(std::move(records)));
    std::vector<Value> items;
    // The map is sorted by code, so the rows come out in code order whatever order the items
    // arrived in.
    for (const auto &[code, n] : r.itemsByCode) {
        const ItemInfo *info = FindItem(code);
        items.push_back(Object({{"code", Value::Word(Hex(code, 3))},
                                {"name", Value::Text(info != nullptr ? info->name : "unknown")},
                                {"count", Value::Int(n)}}));
    }
    f.emplace_back("items-by-code", List(std::move(items)));
    std::vector<Value> fonts;
    for (const FontSeen &font : r.fonts) {
        fonts.push_back(Object({{"face", Value::Text(font.face)},
                                {"resolved", Value::Text(font.resolved)},
                                {"charset", Value::Int(font.charSet)}}));
    }
    f.emplace_back("fonts", List(std::move(fonts)));
    f.emplace_back("text-strings", Value::Int(static_cast<long long>(r.strings.size())));
    f.emplace_back("text-blocks", Value::Int(r.strings.empty() ? 0 : r.strings.back().block + 1));
    f.emplace_back("groups", Value::Int(r.groups));
    return Object(std::move(f));
}

std::string InfoText(const DrawingReport &r, const std::string &file) {
    const Value info = InfoValue(r, file);
    std::string out;
    for (const Field &field : info.fields) {
        const Value &v = field.second;
        out += field.first + ":";
        if (v.kind == Value::Kind::List) {
            // One indented line per row, its fields as name=value.
            for (const Value &row : v.items) {
                // With the space before each name this indents a row by two. An empty list leaves
                // just its name and colon on the line.
                out += "\n ";
                for (const Field &part : row.fields) {
                    out += " " + part.first + "=" + FormatValue(DumpFormat::Text, part.second);
                }
            }
            out += "\n";
            continue;
        }
        if (v.kind == Value::Kind::Object) {
            for (const Field &part : v.fields) {
                out += " " + part.first + "=" + FormatValue(DumpFormat::Text, part.second);
            }
            out += "\n";
            continue;
        }
        // A top-level text such as the file name is written as it stands, while texts inside rows
        // and objects go through FormatValue.
        out +=
            " " + (v.kind == Value::Kind::Text ? v.text : FormatValue(DumpFormat::Text, v)) + "\n";
    }
    return out;
}

Value TextStringValue(const TextString &t) {
    return Object({{"text", Value::Text(t.text)},
                   {"at", Value::Pt(t.x, t.y)},
                   {"font", Value::Text(t.face)},
                   {"height", Value::Int(t.height)},
                   {"angle", Value::Int(t.angle)},
                   {"block", Value::Int(t.block)}});
}

} // namespace drawview
