// sample_drawing.h: one drawing that uses every record type and object family, and its host lines.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The drawing: version 1 stores its bodies plain, version 2 run-length encoded (with runs of
// repeated bytes, 0xFF data bytes, and one run that crosses from one record into the next).
// Both decode to the same bodies, so both give the same host lines.
std::vector<uint8_t> SampleDrawing(uint8_t version);

// Every line a recording host sees for the drawing when it answers nonzero to every break:
// "section 6", the header, then one slice per VwStreamRead call, each opening with item 0x107
// and ending with its break line; 18 calls in all, the last ending with "break 2". A host that
// answers 0 to kind 10 sees the same lines with only the first item 0x107.
std::vector<std::string> SampleDrawingExpected(uint8_t version);

// Payload builders for expected lines, each laid out byte by byte as the host receives it.
namespace sample {

// A transform entry; the reserved fields are always 0.
struct Transform {
    uint16_t flags = 0;
    int16_t centreX = 0;
    int16_t centreY = 0;
    int16_t shiftX = 0;
    int16_t shiftY = 0;
    int16_t scaleXNew = 0;
    int16_t scaleXOld = 0;
    int16_t scaleYNew = 0;
    int16_t scaleYOld = 0;
    int16_t angle = 0;
};

// A font description as item 0x100 carries it.
struct Font {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;
    int16_t orientation = 0;
    int16_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::array<uint8_t, 32> faceName{};
};

std::vector<uint8_t> Value16(uint16_t value);
std::vector<uint8_t> Colour(uint32_t colour);
std::vector<uint8_t> PenBytes(uint16_t style, uint16_t width, uint32_t colour);
std::vector<uint8_t> FillBytes(uint16_t style, uint32_t colour, uint16_t hatch);
std::vector<uint8_t> EntryBytes(const Transform &entry);
// Item 0x109: the count, then the entries.
std::vector<uint8_t> TransformList(std::initializer_list<Transform> entries);
// Items 0x30a and 0x30e: 12, the box, the count, then the entries.
std::vector<uint8_t> Bracket(int16_t left, int16_t top, int16_t right, int16_t bottom,
                             std::initializer_list<Transform> entries);
// Points, x then y each.
std::vector<uint8_t> PointBytes(std::initializer_list<std::array<int16_t, 2>> points);
// Item 0x312: position, alignment, announced length, then the characters.
std::vector<uint8_t> TextBytes(int16_t x, int16_t y, uint16_t alignment, int16_t length,
                               std::string_view chars);
std::vector<uint8_t> FontBytes(const Font &font);

// The two font table entries of the drawing as the table holds them (face names filtered).
Font SansEntry(); // id 7
Font MonoEntry(); // id 9

// The line of item 0x107 that opens every call.
std::string ReadStartLine();

} // namespace sample
