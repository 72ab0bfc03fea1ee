// sample_file.cpp: writes the small drawing that the packaging tests give the embedding example.
//
// A line with a shift (pen, transform, line, transform reset), a rectangle (fill,
// pen, rectangle) and a five-point polygon (fill, pen, list begin, one chunk, list end).
#include "drawing_encoder.h"

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_file OUT\n");
        return 2;
    }
    using namespace drawenc;
    Drawing d = Begin(2);
    Record(d, RecBackgroundColour, BackgroundColour(0xF0, 0xF0, 0xF0));
    Record(d, RecExtent, Extent(0, 0, 2000, 1000));
    ObjectHeader line;
    line.kind = 6;
    line.shiftX = 40;
    line.x2 = 500;
    line.y2 = 500;
    Record(d, RecObject, Object(line, LineSection({0, 0}, {500, 500})));
    ObjectHeader box;
    box.kind = 10;
    box.x1 = 100;
    box.y1 = 100;
    box.x2 = 900;
    box.y2 = 600;
    Record(d, RecObject,
           Object(box, TwoPointSection({0x50, 0x20, 0x40, 0x80}, {100, 100}, {900, 600}, 0)));
    ObjectHeader polygon;
    polygon.kind = 1;
    Record(d, RecObject, Object(polygon, PolySection({0x50, 0xFF, 0xFF, 0}, 0)));
    const std::vector<Point> points = {
        {1000, 100}, {1400, 100}, {1600, 500}, {1200, 800}, {1000, 500}};
    Record(d, RecPointData, PointData(points));
    Record(d, RecEndOfDrawing, EndOfDrawing());

    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(d.bytes.data(), 1, d.bytes.size(), out) != d.bytes.size()) {
        std::perror(argv[1]);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
