// trace.cpp: the tracing host and the drawings traced.
#include "trace.h"

#include "drawing_encoder.h"
#include "drawings.h"
#include "host_file.h"
#include "lines.h"

#include <drawfilter/drawfilter.h>

#include <cstdio>
#include <utility>

namespace {

using Bytes = std::vector<uint8_t>;

// The host of the current trace; the routines are plain functions.
struct Tracer {
    VwInputStream *stream = nullptr;
    std::string out;
    int objectBreaks = 0;
    int sliceEvery = 0;
    bool ended = false;

    void Line(const std::string &text) {
        uint32_t tell = 0;
        VwStreamTell(stream, &tell);
        out += text + " @" + std::to_string(tell) + "\n";
    }
};
Tracer *gTracer = nullptr;

std::string Payload(uint16_t size, const void *payload) {
    if (payload == nullptr) {
        return "null";
    }
    auto *bytes = static_cast<const uint8_t *>(payload);
    return Hex(Bytes(bytes, bytes + size));
}

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t, uint32_t) {
    gTracer->Line("break " + std::to_string(kind) + " " + std::to_string(info));
    if (kind == SoBreakDrawingEnd) {
        gTracer->ended = true;
        return 1;
    }
    ++gTracer->objectBreaks;
    return gTracer->sliceEvery != 0 && gTracer->objectBreaks % gTracer->sliceEvery == 0 ? 1 : 0;
}
void VW_CDECL OnSection(uint16_t kind, uint32_t, uint32_t) {
    gTracer->Line("section " + std::to_string(kind));
}
void VW_CDECL OnHeader(const void *header, uint32_t, uint32_t) {
    gTracer->Line("header " + Payload(sizeof(VwDrawingHeader), header));
}
void VW_CDECL OnDraw(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    gTracer->Line("draw " + CodeText(code) + " " + std::to_string(size) + " " +
                  Payload(size, payload));
}
void VW_CDECL OnState(uint16_t code, uint16_t size, const void *payload, uint32_t, uint32_t) {
    gTracer->Line("state " + CodeText(code) + " " + std::to_string(size) + " " +
                  Payload(size, payload));
}

// Reads until the drawing ends, at most maxCalls calls; one line per call.
void ReadOn(Tracer &t, VwInstance *instance, int maxCalls) {
    t.ended = false;
    for (int call = 0; call < maxCalls && !t.ended; ++call) {
        VwStreamRead(t.stream, instance);
        Bytes saved(VW_SAVE_DATA_SIZE);
        VwGetData(saved.data(), instance);
        t.Line("read -> saved " + Hex(saved));
    }
}

// ---- The drawings ----

drawenc::Drawing Start(bool runLength) {
    drawenc::Drawing d = drawenc::Begin(runLength ? 2 : 1);
    drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(5));
    return d;
}

Bytes Cut(const Bytes &bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

// Bodies whose stored form is full of escapes and runs: negative coordinates (0xFF bytes),
// repeated bytes, long skipped records; laid out behind `pad` bytes so that the escapes fall
// at every place of the 512-byte buffer.
Bytes EscapeHeavy(bool runLength, size_t pad) {
    drawenc::Drawing d = Start(runLength);
    drawenc::Record(d, 100, Bytes(pad, 0x11));
    std::vector<drawenc::Point> points;
    for (int i = 0; i < 700; ++i) {
        const auto v = static_cast<int16_t>(i % 7 == 0 ? -1 : (i % 5 == 0 ? 0 : -i));
        points.push_back({v, static_cast<int16_t>(i % 3 == 0 ? -256 : i)});
    }
    for (int round = 0; round < 3; ++round) {
        drawenc::ObjectHeader poly;
        poly.kind = round == 1 ? 2 : 1; // kind 2: the points are read and dropped
        poly.shiftX = -1;
        poly.x1 = -1;
        drawenc::Record(d, drawenc::RecObject,
                        drawenc::Object(poly, drawenc::PolySection({0xC3, 0xFF, 0xFF, 0xFF, 0}, 0),
                                        drawenc::TrailingA{-1, -1, 0}, true, true));
        drawenc::Record(d, drawenc::RecPointData, drawenc::PointData(points));
        Bytes skipped;
        for (int i = 0; i < 1500 + round * 20000; ++i) {
            skipped.push_back(i % 11 < 4 ? 0xFF : static_cast<uint8_t>(i % 11 < 8 ? 0x20 : i));
        }
        drawenc::Record(d, static_cast<uint8_t>(100 + round), skipped);
        drawenc::Record(d, 4, Bytes(300 + static_cast<size_t>(round), 0xFF));
        drawenc::ObjectHeader text;
        text.kind = 5;
        const std::string chars = std::string(200, 'x') + std::string(400, '\xFF') + "end";
        drawenc::Record(
            d, drawenc::RecObject,
            drawenc::Object(
                text,
                drawenc::TextStringSection(1, static_cast<int16_t>(chars.size()), 90, 0, -1, -1, 5),
                drawenc::TrailingA{2, 0, 0}));
        drawenc::Record(d, drawenc::RecTextString, drawenc::TextString(chars));
        drawenc::Record(d, drawenc::RecTextLine,
                        drawenc::TextLine({drawenc::SubString(-1, -1, std::string(90, '\xFF')),
                                           drawenc::SubString(0, 0, -3, "abc"),
                                           drawenc::SubRaw(9, 200, Bytes(200, 0xFF))}));
        drawenc::Record(d, drawenc::RecFaceName, Bytes(40, 0xFF));
    }
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return d.bytes;
}

// Runs that the stored form carries across record boundaries, and a count-0 run of 65,536
// copies that later bodies are read from.
Bytes RunsAcrossRecords() {
    drawenc::Drawing d = Start(true);
    drawenc::RecordStored(d, 100, 10, Bytes{0xFF, 0x20, 0x41}); // 32 copies for 10 bytes
    drawenc::Record(d, drawenc::RecPointData, Bytes(16, 0x41)); // read from the run
    drawenc::RecordStored(d, 101, 3, Bytes{0xFF, 0x00, 0x07});  // 65,536 copies
    for (int i = 0; i < 40; ++i) {
        drawenc::RecordStored(d, static_cast<uint8_t>(100 + i % 3), 1500, Bytes{});
    }
    drawenc::RecordStored(d, 100, 6000, Bytes{});
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return d.bytes;
}

// Object records whose fixed-layout fields hold runs longer than the room a field's local
// leaves past it: 40 zeros from the header into the section, and a count-0 run begun in a
// header's unused bytes whose copies the records after it are read from, whole records
// included. Behind `pad` bytes, so that the fields meet the buffer's end at other places.
Bytes LongRunsInFields(size_t pad) {
    drawenc::Drawing d = Start(true);
    drawenc::Record(d, 100, Bytes(pad, 0x11));
    for (int round = 0; round < 30; ++round) {
        Bytes stored = {10, 1, 0xFF, 40, 0x00}; // a rectangle: 40 zeros from byte 2 to 41
        for (uint8_t i = 42; i < 68; ++i) {
            stored.push_back(static_cast<uint8_t>(i + round));
        }
        drawenc::RecordStored(d, drawenc::RecObject, 68, stored);
    }
    Bytes opening = {10, 1};
    for (uint8_t i = 2; i < 23; ++i) {
        opening.push_back(i);
    }
    opening.insert(opening.end(), {0xFF, 0x00, 0x00}); // 65,536 zeros from byte 23 on
    drawenc::RecordStored(d, drawenc::RecObject, 68, opening);
    for (int i = 0; i < 40; ++i) {
        drawenc::RecordStored(d, drawenc::RecObject, static_cast<uint16_t>(55 + i % 14), Bytes{});
    }
    drawenc::RecordStored(d, 100, 60000, Bytes{});
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return d.bytes;
}

// An object record of every kind byte the kind table reads (0 to 29, kinds past it and
// negative ones), with and without trailing group A, at the top level and inside a kind-17
// group, then again in layout version 1: each kind has a reader of its own. Behind `pad`
// bytes, so that the records' first pieces meet the buffer's end at other places.
Bytes EveryKind(bool runLength, size_t pad) {
    drawenc::Drawing d = Start(runLength);
    drawenc::Record(d, 100, Bytes(pad, 0x11));
    const std::vector<int> kinds = [] {
        std::vector<int> all;
        for (int kind = 0; kind < 30; ++kind) {
            all.push_back(kind);
        }
        for (int kind : {30, 100, 127, -1, -128}) {
            all.push_back(kind);
        }
        return all;
    }();
    int n = 0;
    for (uint16_t version : {5, 1}) {
        drawenc::Record(d, drawenc::RecObjectVersion, drawenc::ObjectVersion(version));
        for (bool inGroup : {false, true}) {
            if (inGroup) {
                drawenc::ObjectHeader group;
                group.kind = 17;
                Bytes section(21, 0);
                section[9] = 200; // members: more than follow
                drawenc::Record(d, drawenc::RecObject, drawenc::Object(group, section));
            }
            for (int kind : kinds) {
                for (bool trailing : {false, true}) {
                    ++n;
                    drawenc::ObjectHeader h;
                    h.kind = static_cast<int8_t>(kind);
                    h.style = static_cast<uint8_t>(n);
                    h.shiftX = static_cast<int16_t>(n % 3 == 0 ? 0 : n - 40);
                    h.shiftY = static_cast<int16_t>(n % 4 == 0 ? 0 : -n);
                    h.x1 = static_cast<int16_t>(n * 5);
                    h.y1 = static_cast<int16_t>(-n);
                    h.x2 = static_cast<int16_t>(n * 9 + 30);
                    h.y2 = static_cast<int16_t>(n * 4);
                    h.angle = static_cast<int16_t>(n % 5 == 0 ? 0 : n * 11);
                    h.widthChange = static_cast<int16_t>(n % 2 == 0 ? 0 : 7);
                    h.heightChange = static_cast<int16_t>(n % 3 == 0 ? -2 : 0);
                    h.r = static_cast<uint8_t>(n * 3);
                    h.g = 0xFF;
                    h.b = static_cast<uint8_t>(n);
                    Bytes section(21);
                    for (size_t i = 0; i < section.size(); ++i) {
                        section[i] = static_cast<uint8_t>(i % 6 == 5 ? 0xFF : (n * 7 + i * 13) % 4);
                    }
                    std::optional<drawenc::TrailingA> a;
                    if (trailing) {
                        a = drawenc::TrailingA{static_cast<int16_t>(n), static_cast<int16_t>(n % 2),
                                               static_cast<int16_t>(-n)};
                    }
                    drawenc::Record(d, drawenc::RecObject, drawenc::Object(h, section, a));
                }
            }
        }
    }
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    return d.bytes;
}

} // namespace

const char *FilterBuild() {
#ifdef DRAWFILTER_BYTE_AT_A_TIME
    return "byte-at-a-time";
#else
    return "fast";
#endif
}

std::vector<TraceCase> TraceCases() {
    using benchdraw::Family;
    using Make = std::function<Bytes()>;
    std::vector<TraceCase> cases;
    auto add = [&](std::string name, Make bytes) -> TraceCase & {
        cases.push_back({std::move(name), std::move(bytes)});
        return cases.back();
    };
    using benchdraw::Coding;
    // A bench family's drawing read whole, a slice at a time and saved and returned to;
    // gives the cases' name and the drawing for the further cases.
    auto addReads = [&](Family family, Coding coding) {
        const std::string name =
            std::string(benchdraw::NameOf(family)) + "_" + std::string(benchdraw::NameOf(coding));
        const Make whole = [=] { return benchdraw::Author(family, coding, 60000).bytes; };
        add(name, whole);
        add(name + "_sliced", whole).sliceEvery = 1;
        add(name + "_saved", whole).saveAndReturn = true;
        return std::pair{name, whole};
    };
    for (Family family : {Family::Shapes, Family::Points, Family::Text, Family::Groups}) {
        for (Coding coding : {Coding::Plain, Coding::RunLength, Coding::Dense}) {
            const auto reads = addReads(family, coding);
            const std::string &name = reads.first;
            const Make &whole = reads.second;
            // The data ends inside a body, at a place of the buffer that differs per cut.
            for (int part : {3, 5, 9}) {
                add(name + "_cut" + std::to_string(part), [=] {
                    const Bytes bytes = whole();
                    return Cut(bytes, bytes.size() * static_cast<size_t>(part - 1) /
                                          static_cast<size_t>(part));
                }).sliceEvery = 7;
            }
            add(name + "_readfails", whole).failReadAt = 9;
            TraceCase &fromThen = add(name + "_readsfail", whole);
            fromThen.failReadAt = 30;
            fromThen.failReadsFromThen = true;
            fromThen.failedReadDelivers = 100;
            add(name + "_overreport", whole).overReportAt = 12;
        }
    }
    // The forms other encoders write: transforms on every object with all three trailing
    // groups, object version 1, lines of short strings each after its own font, short
    // single strings, all kinds in one drawing, and the four families as a separate encoder
    // writes them (escaped lengths, short records, random kinds). Fewer cases each: the failing
    // reads are the families' above.
    for (Family family :
         {Family::XShapes, Family::ShapesVersion1, Family::TextShort, Family::TextStrings,
          Family::Mixed, Family::ShapesMix, Family::TextMix, Family::MixedMix, Family::PointsMix}) {
        for (Coding coding : {Coding::Plain, Coding::RunLength, Coding::Dense}) {
            const auto reads = addReads(family, coding);
            const std::string &name = reads.first;
            const Make &whole = reads.second;
            add(name + "_cut", [=] {
                const Bytes bytes = whole();
                return Cut(bytes, bytes.size() * 2 / 3);
            }).sliceEvery = 7;
        }
    }
    // The data ending at every byte around a buffer's end, and at each of the first buffers'
    // ends: a record whose first piece the buffer ends inside is read by a refill made ahead
    // of its bytes, and here that refill finds the data's end, with 0 to 71 bytes carried
    // (and with none, where a record's header ends a buffer).
    for (Family family : {Family::ShapesMix, Family::Shapes}) {
        const std::string name = std::string(benchdraw::NameOf(family)) + "_plain_ends";
        const Make whole = [=] { return benchdraw::Author(family, Coding::Plain, 24000).bytes; };
        for (size_t end = 1024 - 72; end <= 1024 + 2; ++end) {
            add(name + std::to_string(end), [=] { return Cut(whole(), end); });
        }
        for (size_t end = 512; end <= 40 * 512; end += 512) {
            add(name + "_buffer" + std::to_string(end / 512), [=] { return Cut(whole(), end); });
        }
    }
    for (bool runLength : {false, true}) {
        for (size_t pad : {0, 1, 2, 3, 255}) {
            const std::string name =
                std::string(runLength ? "escapes_rle_pad" : "escapes_plain_pad") +
                std::to_string(pad);
            const Make whole = [=] { return EscapeHeavy(runLength, pad); };
            add(name, whole).sliceEvery = 2;
            add(name + "_saved", whole).saveAndReturn = true;
            add(name + "_cut", [=] {
                const Bytes bytes = whole();
                return Cut(bytes, bytes.size() - 30000 - pad * 7);
            });
            TraceCase &fails = add(name + "_readsfail", whole);
            fails.failReadAt = 20 + static_cast<int>(pad);
            fails.failReadsFromThen = true;
        }
    }
    for (bool runLength : {false, true}) {
        for (size_t pad : {0, 5, 31}) {
            const std::string name =
                std::string(runLength ? "every_kind_rle_pad" : "every_kind_plain_pad") +
                std::to_string(pad);
            const Make whole = [=] { return EveryKind(runLength, pad); };
            add(name, whole).sliceEvery = 3;
            add(name + "_saved", whole).saveAndReturn = true;
        }
    }
    for (size_t pad : {0, 1, 200, 470}) {
        const std::string name = "long_runs_in_fields_pad" + std::to_string(pad);
        const Make whole = [=] { return LongRunsInFields(pad); };
        add(name, whole).sliceEvery = 3;
        add(name + "_saved", whole).saveAndReturn = true;
    }
    add("runs_across_records", RunsAcrossRecords);
    add("runs_across_records_saved", RunsAcrossRecords).saveAndReturn = true;
    add("empty", [] { return Bytes{}; });
    add("two_bytes", [] { return Bytes{0x01, 0xFF}; });
    add("header_only", [] { return Bytes{0x01, 0xFF, 0x02, 0, 0, 0, 0, 0, 0}; });
    return cases;
}

std::string Trace(const TraceCase &c) {
    MemoryHostFile file(c.bytes());
    file.failReadAt = c.failReadAt;
    file.failReadsFromThen = c.failReadsFromThen;
    file.failedReadDelivers = c.failedReadDelivers;
    file.overReportAt = c.overReportAt;

    Tracer tracer;
    tracer.sliceEvery = c.sliceEvery;
    gTracer = &tracer;
    VwInstance *instance = VwAllocProc();
    VwLocalUp(file.host(), &tracer.stream, instance);
    VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), instance);
    VwSetSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&OnSection), instance);
    VwSetSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnHeader), instance);
    VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDraw), instance);
    VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnState), instance);
    VwSetUser(1, 2, instance);

    VwOpenInfo info{};
    const int16_t opened = VwStreamOpen(tracer.stream, VW_FILE_TYPE_ID, nullptr, &info, instance);
    tracer.Line("open " + std::to_string(opened));
    if (opened == 0) {
        VwStreamSection(tracer.stream, instance);
        constexpr int kMaxCalls = 100000;
        if (c.saveAndReturn) {
            ReadOn(tracer, instance, 3);
            uint32_t position = 0;
            VwStreamTell(tracer.stream, &position);
            Bytes saved(VW_SAVE_DATA_SIZE);
            VwGetData(saved.data(), instance);
            ReadOn(tracer, instance, kMaxCalls);
            VwSetData(saved.data(), instance);
            tracer.Line("seek " + std::to_string(VwStreamSeek(tracer.stream, &position)));
        }
        ReadOn(tracer, instance, kMaxCalls);
    }
    VwHostFile *back = nullptr;
    VwLocalDown(tracer.stream, &back);
    VwFreeProc(instance);
    gTracer = nullptr;
    return tracer.out + "host file calls\n" + file.CallLog();
}
