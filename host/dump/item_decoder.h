// item_decoder.h: the routine calls of a drawing as decoded lines of named values, and the
// sink that prints them (written out by dump_format.h).
#pragma once

#include "host/session/host_session.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace drawview {

struct Field;

// A decoded field value: a number, a word or quoted text, a point, a list or an object.
struct Value {
    enum class Kind { Int, Word, Text, Point, List, Object, Decimal };
    Kind kind = Kind::Int;
    long long number = 0;
    std::string text;
    int x = 0, y = 0;
    std::vector<Value> items;
    std::vector<Field> fields; // an object's named fields, in order

    static Value Int(long long n);
    static Value Word(std::string w);
    static Value Text(std::string t);
    static Value Pt(int px, int py);
    // A number with a fraction, written with the digits after the point given.
    static Value Fixed(double n, int digits);
};

// A named field of an object value (named like a pair's halves, which it replaces: a
// pair of an incomplete type cannot be a member of that type).
struct Field {
    Field(std::string name, Value value) : first(std::move(name)), second(std::move(value)) {}
    std::string first;
    Value second;
};

using Fields = std::vector<std::pair<std::string, Value>>;

// One routine call (or host event: read call, saved and restored position).
struct DecodedLine {
    std::string call; // "state", "draw", "break", "drawing-header", "read", ...
    int code = -1;    // the item code, or -1 for calls that are not items
    std::string name;
    Fields fields;
    std::vector<uint8_t> raw; // the payload bytes, for the raw form
};

std::string Hex(unsigned value, int digits); // 0x and at least digits hex digits
std::string ColourText(uint32_t colour);
std::string AlignmentText(uint16_t alignment);
std::string TransformFlagsText(uint16_t flags);

enum class DumpFormat { Text, Json, Raw, RawJson };

// A sink that prints one line per routine call. It remembers the latest font item so that
// text items are decoded in that font's character set.
class DumpSink : public ItemSink {
  public:
    DumpSink(DumpFormat format, std::ostream &out) : format_(format), out_(out) {}
    void SectionKind(uint16_t kind) override;
    void DrawingHeader(const VwDrawingHeader &header) override;
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) override;
    void Break(uint16_t kind, uint32_t info, int16_t answer) override;
    void ReadCall(int number) override;
    void Saved(int afterCall, uint32_t position) override;
    void Restored(uint32_t position) override;
    // The closing line of a damaged drawing, after everything the filter delivered.
    void Damaged(const std::string &reason);

  private:
    void Emit(const DecodedLine &line);
    DumpFormat format_;
    std::ostream &out_;
    uint8_t charSet_ = 0;
};

// The character set text is decoded in after this item: the font item's own, or current for
// any other item. Every reader of items keeps its character set through this one rule.
uint8_t CharSetAfter(uint16_t code, uint16_t size, const uint8_t *payload, uint8_t current);

// Decodes one item; charSet is that of the latest font item, for text.
DecodedLine DecodeItem(bool state, uint16_t code, uint16_t size, const uint8_t *payload,
                       uint8_t charSet);

} // namespace drawview
