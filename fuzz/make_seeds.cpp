// make_seeds.cpp: writes the fuzz targets' seed inputs, built with the drawing encoder, into
// <dir>/host_cycle, <dir>/stream, <dir>/render and <dir>/make_source.
#include "host_cycle_input.h"

#include "drawing_encoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace drawenc;
using Bytes = std::vector<uint8_t>;

namespace {

const FillData kFill{0xC3, 0x10, 0x20, 0x30, 0};

Bytes Obj(int8_t kind, const Bytes &section, bool trailing = true, int16_t shift = 0,
          int16_t angle = 0) {
    ObjectHeader h;
    h.kind = kind;
    h.style = 1;
    h.shiftX = shift;
    h.x1 = 10;
    h.y1 = 20;
    h.x2 = 110;
    h.y2 = 220;
    h.angle = angle;
    h.r = 0x40;
    std::optional<TrailingA> a;
    if (trailing) {
        a = TrailingA{2, 5, 7};
    }
    return Object(h, section, a);
}

// A drawing with every record type and object family.
Drawing Everything(uint8_t version) {
    Drawing d = Begin(version);
    Record(d, RecBackgroundColour, BackgroundColour(1, 2, 3));
    Record(d, RecExtent, Extent(-100, 0, 300, 200));
    Record(d, RecObjectVersion, ObjectVersion(5));
    FontDesc font;
    font.height = 12;
    font.weight = 400;
    font.faceName = PaddedFaceName("Serif Face");
    Record(d, RecFontEntry, FontEntry(1, font));
    Record(d, RecFontEntry, FontEntry(2, font));
    Record(d, RecFaceName, FaceName("Mono"));
    Record(d, 4, Bytes{1, 2, 3});
    Record(d, 5, Bytes{1, 2, 3, 4});
    Record(d, 17, Bytes{9});
    Record(d, 255, Bytes{9});
    for (int8_t kind : {0, 9, 13, 14}) {
        Record(d, RecObject, Obj(kind, FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8})));
    }
    for (int8_t kind : {3, 10, 11}) {
        Record(d, RecObject, Obj(kind, TwoPointSection(kFill, {0, 0}, {300, 600}, 50), true, 10));
    }
    Record(d, RecObject, Obj(6, LineSection({1, 1}, {9, 9}), true, 0, 900));
    Record(d, RecObject, Obj(15, ThreePointSection(kFill, {1, 1}, {2, 2}, {3, 3})));
    Record(d, RecObject, Obj(18, ThreePointSection(kFill, {1, 1}, {2, 2}, {3, 3})));
    std::vector<Point> points(300);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] = {static_cast<int16_t>(i), static_cast<int16_t>(-static_cast<int>(i))};
    }
    Record(d, RecObject, Obj(1, PolySection(kFill, 0)));
    Record(d, RecPointData, PointData(points));
    // A kind-17 group of two members, the second a kind-16 poly figure.
    Record(d, RecObject, Obj(17, GroupSection(kFill, 2), true, 4));
    Record(d, RecObject, Obj(9, FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8})));
    Record(d, RecObject, Obj(16, PolySection(kFill, 0)));
    Record(d, RecPointData, PointData(std::vector<Point>(3)));
    // A kind-27 group of one member opens a span over the next object; a span of two.
    Record(d, RecObject, Obj(27, GroupSection(kFill, 1)));
    Record(d, RecObject, Obj(0, FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8})));
    Record(d, RecObject, Obj(2, SpanSection(2)));
    Record(d, RecObject, Obj(3, TwoPointSection(kFill, {0, 0}, {3, 6}, 5)));
    Record(d, RecObject, Obj(5, TextStringSection(2, 5, 14, 0, 50, 60, 0x11)));
    Record(d, RecTextString, TextString("hello"));
    Record(d, RecObject, Obj(3, TwoPointSection(kFill, {0, 0}, {3, 6}, 5)));
    // A text block of three strings over two lines.
    Record(d, RecObject, Obj(25, TextBlockSection(100, 200, true), true, 10));
    Record(d, RecTextHeader, TextHeader(4, 1, 0x05, 50, 3));
    Record(d, RecTextLine, TextLine({SubFont(2, 1, 40), SubString(10, 0, "abc"), SubAngle(450)}));
    Record(d, RecTextLine,
           TextLine({SubString(0, 0, "de"), SubRaw(5, 5, Bytes{1, 2, 3, 4, 5}),
                     SubString(5, 5, "fgh")}));
    Record(d, RecObject, Obj(22, Bytes(20, 0)));
    Record(d, RecObject, Obj(40, Bytes{}));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    return d;
}

Drawing Deep(uint8_t version) {
    Drawing d = Begin(version);
    for (int i = 0; i < 25; ++i) {
        Record(d, RecObject, Obj(20, GroupSection(kFill, 1)));
    }
    for (int i = 0; i < 17; ++i) {
        Record(d, RecObject, Obj(2, SpanSection(1)));
    }
    Record(d, RecObject, Obj(0, FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8})));
    for (int i = 0; i < 17; ++i) {
        FontDesc font;
        Record(d, RecFontEntry, FontEntry(static_cast<uint8_t>(i + 1), font));
    }
    Record(d, RecFaceName, FaceName(std::string(40, 'n')));
    Record(d, RecObject, Obj(5, TextStringSection(16, 600, 14, 0, 50, 60, 0x03)));
    Record(d, RecTextString, TextString(std::string(600, 's')));
    Record(d, RecObject, Obj(29, TextBlockSection(0, 0, true)));
    Record(d, RecTextHeader, TextHeader(16, 1, 0, -7, 1));
    Record(d, RecTextLine, TextLine({SubString(0, 0, 200, std::string(200, 'q'), 0x80)}));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    return d;
}

// Long bodies: an escape length of 40,000, a point record of 32,768 bytes.
Drawing Long() {
    Drawing d = Begin(2);
    Record(d, 4, Bytes(40000, 7));
    Record(d, RecObject, Obj(8, PolySection(kFill, 0)));
    Record(d, RecPointData, Bytes(32768, 0));
    Record(d, RecObject, Obj(0, Bytes(0)), Framing::Escape);
    // A run of 65,536 that covers the end of one body and the next records.
    Raw(d, Bytes{6, 4, 0xFF, 0x00, 0x01});
    Record(d, RecEndOfDrawing, EndOfDrawing());
    return d;
}

void Write(const std::filesystem::path &dir, const std::string &name, const Bytes &bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <directory> [source...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const std::vector<std::pair<std::string, Drawing>> drawings = {
        {"everything-plain", Everything(1)},
        {"everything-rle", Everything(2)},
        {"deep-plain", Deep(1)},
        {"deep-rle", Deep(2)},
        {"long-rle", Long()},
    };
    // Host scripts: go on, stop after every object, alternate, save after call 3 and
    // restore two calls later (also forged), a failing read, an over-reported count.
    const std::vector<std::pair<std::string, Bytes>> scripts = {
        {"go", Bytes(kControlBytes, 0)},
        {"stop", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"alternate", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"past-end", {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"restore", {1, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"forged", {0x11, 0, 3, 2, 0, 0, 0, 0, 0, 5, 0x40, 0x00}},
        {"read-fails", {0x20, 0, 0, 0, 2, 100, 0, 0, 0, 0, 0, 0}},
        {"over-report", {0x40, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto &[drawingName, drawing] : drawings) {
        for (const auto &[scriptName, script] : scripts) {
            Bytes input = script;
            input.insert(input.end(), drawing.bytes.begin(), drawing.bytes.end());
            Write(root / "host_cycle", drawingName + "-" + scriptName, input);
        }
    }
    // Stream scripts over the first drawing's bytes: reads, seeks inside and outside the
    // buffer, from the end, and a saved position in the middle of a run.
    const Bytes &file = drawings[1].second.bytes;
    const Bytes streamScript = {0x00, 0x39, 0x02, 0x03, 0x04, 0x0F, 0x05, 0x03, 0x00,
                                0x01, 0x0D, 0x40, 0x06, 0xFE, 0x0E, 0x10, 0x07, 0x01,
                                0x05, 0x00, 0x02, 0x01, 0x09, 0xF9, 0x01};
    for (uint8_t flags : {0, 1, 2, 3}) {
        Bytes input = {flags, 2, 10, 3, 2, 1, static_cast<uint8_t>(streamScript.size())};
        input.insert(input.end(), streamScript.begin(), streamScript.end());
        input.insert(input.end(), file.begin(), file.end());
        Write(root / "stream", "script-" + std::to_string(flags), input);
        Bytes runs = {flags, 0,    0,    0,    0,    0,    4,    0x0F, 0x71, 0x39,
                      0x79,  0xFF, 0x00, 0x41, 0x42, 0xFF, 0x01, 0xFF, 0xFF};
        Write(root / "stream", "runs-" + std::to_string(flags), runs);
    }
    // The renderer takes drawings as they are; the source parser takes the example
    // sources, passed as further arguments, behind their encoding byte.
    for (const auto &[drawingName, drawing] : drawings) {
        Write(root / "render", drawingName, drawing.bytes);
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        Bytes source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (uint8_t encoding : {0, 1}) {
            Bytes input = {encoding};
            input.insert(input.end(), source.begin(), source.end());
            Write(root / "make_source",
                  std::filesystem::path(argv[i]).stem().string() + "-" + std::to_string(encoding),
                  input);
        }
    }
    return 0;
}
