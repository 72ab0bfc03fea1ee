// payloads.cpp: the expected payload bytes, built with the encoder's body writer.
#include "payloads.h"

#include "drawing_encoder.h"

namespace payload {

std::vector<uint8_t> Value16(uint16_t value) { return drawenc::Body().u16(value).bytes; }

std::vector<uint8_t> Colour(uint32_t colour) { return drawenc::Body().u32(colour).bytes; }

std::vector<uint8_t> PenBytes(uint16_t style, uint16_t width, uint32_t colour) {
    // Twelve bytes, with the width written twice and a zero word before the colour.
    return drawenc::Body().u16(style).u16(width).u16(width).u16(0).u32(colour).bytes;
}

std::vector<uint8_t> FillBytes(uint16_t style, uint32_t colour, uint16_t hatch) {
    // Also twelve bytes: zero words follow the style and the hatch, which puts the colour at
    // offset 4.
    return drawenc::Body().u16(style).u16(0).u32(colour).u16(hatch).u16(0).bytes;
}

std::vector<uint8_t> EntryBytes(const Transform &e) {
    drawenc::Body b;
    b.u16(e.flags).i16(e.centreX).i16(e.centreY).i16(e.shiftX).i16(e.shiftY).u16(0);
    b.i16(e.scaleXNew).i16(e.scaleXOld).i16(e.scaleYNew).i16(e.scaleYOld);
    // The fields so far take 20 bytes; eight zeros, the angle and a last zero word bring the entry
    // to 32.
    b.zeros(8).i16(e.angle).u16(0);
    return b.bytes;
}

std::vector<uint8_t> TransformList(std::initializer_list<Transform> entries) {
    drawenc::Body b;
    // The count takes two bytes and each entry 32, so two entries give 66 bytes.
    b.u16(static_cast<uint16_t>(entries.size()));
    for (const Transform &e : entries) {
        b.raw(EntryBytes(e));
    }
    return b.bytes;
}

std::vector<uint8_t> Bracket(int16_t left, int16_t top, int16_t right, int16_t bottom,
                             std::initializer_list<Transform> entries) {
    drawenc::Body b;
    // These fields take 12 bytes, the same number as the first one holds; an empty list ends here
    // with a count of 0.
    b.u16(12).i16(left).i16(top).i16(right).i16(bottom).u16(static_cast<uint16_t>(entries.size()));
    for (const Transform &e : entries) {
        b.raw(EntryBytes(e));
    }
    return b.bytes;
}

std::vector<uint8_t> PointBytes(std::initializer_list<std::array<int16_t, 2>> points) {
    drawenc::Body b;
    for (const auto &p : points) {
        b.point(p[0], p[1]);
    }
    return b.bytes;
}

std::vector<uint8_t> TextBytes(int16_t x, int16_t y, uint16_t alignment, int16_t length,
                               std::string_view chars) {
    // The length is written as given, not taken from chars, so a line can announce 10 and carry
    // only "xyz".
    return drawenc::Body().i16(x).i16(y).u16(alignment).i16(length).text(chars).bytes;
}

std::vector<uint8_t> FontBytes(const Font &f) {
    drawenc::Body b;
    // Five words, eight single bytes and the 32-byte face name make 50 bytes in all.
    b.i16(f.height).i16(f.width).i16(f.escapement).i16(f.orientation).i16(f.weight);
    b.u8(f.italic).u8(f.underline).u8(f.strikeOut).u8(f.charSet);
    b.u8(f.outPrecision).u8(f.clipPrecision).u8(f.quality).u8(f.pitchAndFamily);
    b.raw(f.faceName);
    return b.bytes;
}

} // namespace payload
