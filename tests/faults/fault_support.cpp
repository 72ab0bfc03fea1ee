// fault_support.cpp: the sample drawing and the counted read.
#include "fault_support.h"

#include "platform/memory_testing.h"

using namespace drawenc;

namespace {

const FillData kFill{0x50, 0x10, 0x20, 0x30, 0};

// The pen item written out in LineItems holds this colour, so a change to r, g or b needs that
// text changed too.
ObjectHeader Header(int8_t kind) {
    ObjectHeader h;
    h.kind = kind;
    h.x2 = 100;
    h.y2 = 50;
    h.r = 0x11;
    h.g = 0x22;
    h.b = 0x33;
    return h;
}

// The reader of the document being counted, and its count.
DataByteReaderFn gCountedReader = nullptr;
uint64_t gDataBytes = 0;

// Stands in for the document's own reader, so gCountedReader must be set before the first byte is
// asked for.
uint8_t CountingReader(VwInstance *instance) {
    ++gDataBytes;
    return gCountedReader(instance);
}

} // namespace

Bytes LineObject() { return Object(Header(6), LineSection({1, 2}, {3, 4})); }

Lines LineItems() {
    // Pen: style 0, width 0 and 0, reserved, colour 0x332211. Line: second point, then first.
    return {"state 0101 12 000000000000000011223300", "draw 0305 8 0300040001000200"};
}

Sample MakeSample(bool runLength) {
    Sample s{Begin(runLength ? 2 : 1), {}, 0};
    auto add = [&](uint8_t type, const Bytes &body) {
        Record(s.drawing, type, body);
        // Each entry is the size after the record just added, so whatever Begin wrote lies before
        // the first record and has no entry.
        s.recordEnds.push_back(s.drawing.bytes.size());
    };
    add(RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
    add(RecExtent, Extent(10, 20, 100, 50));
    add(RecObjectVersion, ObjectVersion(5));
    FontDesc font;
    font.height = 24;
    font.weight = 400;
    font.faceName = PaddedFaceName("Sans");
    add(RecFontEntry, FontEntry(3, font));
    ObjectHeader shifted = Header(0);
    shifted.shiftX = 10;
    add(RecObject, Object(shifted, FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8}),
                          TrailingA{2, 0, 0}));
    ++s.objects;
    // The group record itself does not raise the count; its two members, the next figure and the
    // poly, each do, which makes five in all.
    add(RecObject, Object(Header(17), GroupSection(kFill, 2)));
    add(RecObject, Object(Header(9), FourPointSection(kFill, {1, 1}, {2, 2}, {3, 3}, {4, 4})));
    ++s.objects;
    add(RecObject, Object(Header(16), PolySection(kFill, 0)));
    std::vector<Point> points(300);
    for (size_t i = 0; i < points.size(); ++i) {
        // Distinct x values make a lost or repeated point show: the last point is (299, 5).
        points[i] = {static_cast<int16_t>(i), static_cast<int16_t>(i % 7)};
    }
    add(RecPointData, PointData(points));
    ++s.objects;
    add(RecObject, Object(Header(5), TextStringSection(3, 5, 30, 0, 40, 50, 0x00)));
    add(RecTextString, TextString("hello"));
    ++s.objects;
    add(RecObject, Object(Header(25), TextBlockSection(100, 200, true)));
    add(RecTextHeader, TextHeader(4, 3, 0x01, 50, 1));
    add(RecTextLine, TextLine({SubString(10, 0, "abc")}));
    ++s.objects;
    add(4, Bytes(40, 0x66));
    add(RecEndOfDrawing, EndOfDrawing());
    return s;
}

CountedRead::CountedRead(Bytes bytes) : session(std::move(bytes)) {}

// The saved reader and byte count are shared by all CountedReads, so only the one opened last may
// go on reading, and only until one is destroyed.
CountedRead::~CountedRead() { gCountedReader = nullptr; }

bool CountedRead::OpenAndSection() {
    allocationsAtOpen = gMemoryTestHooks.allocations;
    openResult = session.Open();
    if (openResult != 0) {
        return false;
    }
    VwInstanceOwn &s = session.instance->s;
    // Save the reader before replacing it, or CountingReader would call itself. Bytes read by the
    // open are not counted; those of the section start are.
    gCountedReader = s.dataByteReader;
    gDataBytes = 0;
    s.dataByteReader = &CountingReader;
    session.Section();
    return true;
}

bool CountedRead::ReadCall() {
    size_t before = session.host.events.size();
    session.Read();
    ++calls;
    // Events pile up over calls, so search only this call's, newest first: with 12 before and 20
    // now, indexes 19 down to 12. The last break decides, and a call without one gives false.
    for (size_t i = session.host.events.size(); i > before; --i) {
        const HostEvent &e = session.host.events[i - 1];
        if (e.kind == HostEvent::Break) {
            return e.code == SoBreakDrawingEnd;
        }
    }
    return false;
}

bool CountedRead::ReadAll(int maxCalls) {
    if (!OpenAndSection()) {
        return false;
    }
    for (int i = 0; i < maxCalls; ++i) {
        if (ReadCall()) {
            return true;
        }
    }
    return false;
}

uint64_t CountedRead::DataBytes() const { return gDataBytes; }

int64_t CountedRead::AllocationsSinceOpen() const {
    return gMemoryTestHooks.allocations - allocationsAtOpen;
}

Lines ItemsWithoutReadStart(const RecordingHost &host) {
    Lines lines;
    for (const std::string &line : host.ItemLines()) {
        // Matches only at the start of the line. Dropping these items lets reads split into
        // different numbers of calls compare equal.
        if (line.rfind("state 0107 ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}
