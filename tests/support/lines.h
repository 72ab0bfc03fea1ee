// lines.h: the one-line form of host routine calls that tests compare, and builders of expected
// lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "break 10", "section 6", "header <hex>", "draw 0300 16 <hex>",
// "state 0102 12 <hex>"; a null payload reads "null".
std::string CodeText(uint16_t code); // four hex digits
std::string Hex(const std::vector<uint8_t> &bytes);
std::string DrawLine(uint16_t code, const std::vector<uint8_t> &payload);
std::string DrawLineEmpty(uint16_t code); // size 0, null payload
std::string StateLine(uint16_t code, const std::vector<uint8_t> &payload);
std::string BreakLine(uint16_t kind);
