// lines.cpp: formatting of host routine calls as comparable lines.
#include "lines.h"

#include <cstdio>

std::string CodeText(uint16_t code) {
    // Four digits and the terminator fit, since a 16-bit code never needs more; 0x31f becomes
    // "031f".
    char text[8];
    std::snprintf(text, sizeof text, "%04x", code);
    return text;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string out;
    char pair[4];
    for (uint8_t b : bytes) {
        // Leading zeros are kept, so {0x01, 0xAB} gives "01ab" and an empty vector gives an empty
        // string.
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

std::string DrawLine(uint16_t code, const std::vector<uint8_t> &payload) {
    return "draw " + CodeText(code) + " " + std::to_string(payload.size()) + " " + Hex(payload);
}

// Separate from DrawLine, which for an empty vector ends after "0 " and so never matches a null
// payload.
std::string DrawLineEmpty(uint16_t code) { return "draw " + CodeText(code) + " 0 null"; }

std::string StateLine(uint16_t code, const std::vector<uint8_t> &payload) {
    return "state " + CodeText(code) + " " + std::to_string(payload.size()) + " " + Hex(payload);
}

std::string BreakLine(uint16_t kind) { return "break " + std::to_string(kind); }
