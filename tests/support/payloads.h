// payloads.h: builders of the payload bytes the host receives with an item, for expected lines.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// Each builder lays its payload out byte by byte as the host receives it.
namespace payload {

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
// One 32-byte transform entry.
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

} // namespace payload
