// translate/saved_state tests: positions saved between calls and restored, and forged saved states.
#include "drawing_encoder.h"
#include "interface/instance.h"
#include "payloads.h"
#include "recording_host.h"
#include "sample_drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using payload::Bracket;
using payload::Colour;
using payload::FillBytes;
using payload::Font;
using payload::FontBytes;
using payload::PenBytes;
using payload::PointBytes;
using payload::TextBytes;
using payload::TransformList;
using payload::Value16;
using Lines = std::vector<std::string>;
using SavedBytes = std::array<uint8_t, VW_SAVE_DATA_SIZE>;

constexpr int kSampleCalls = 18;

std::string Start() { return sample::ReadStartLine(); }
std::string S(uint16_t code, const std::vector<uint8_t> &payload) {
    return StateLine(code, payload);
}
std::string D(uint16_t code, const std::vector<uint8_t> &payload) {
    return DrawLine(code, payload);
}
std::string M(uint16_t code) { return DrawLineEmpty(code); }
std::string Done() { return BreakLine(10); }
std::vector<uint8_t> Value16Pair(uint16_t first, uint16_t second) {
    return drawenc::Body().u16(first).u16(second).bytes;
}

// The sample's lines call by call: element 0 is the section start, element c the lines of
// call c, from its item 0x107 to its break.
std::vector<Lines> SampleCalls(uint8_t version) {
    std::vector<Lines> calls(1);
    for (const std::string &line : SampleDrawingExpected(version)) {
        if (line == Start()) {
            calls.emplace_back();
        }
        calls.back().push_back(line);
    }
    return calls;
}

// What a restored position after call `after` reads: the first pass from there on, with the
// calls whose items differ replaced.
Lines Resumed(uint8_t version, int after, const std::map<int, Lines> &changed) {
    const std::vector<Lines> calls = SampleCalls(version);
    Lines out;
    for (int c = after + 1; c <= kSampleCalls; ++c) {
        auto it = changed.find(c);
        const Lines &call = it != changed.end() ? it->second : calls[static_cast<size_t>(c)];
        out.insert(out.end(), call.begin(), call.end());
    }
    return out;
}

struct Position {
    uint32_t offset = 0;
    SavedBytes data{};
};

Position Save(Session &session) {
    Position p;
    EXPECT_EQ(VwStreamTell(session.stream, &p.offset), 0);
    VwGetData(p.data.data(), session.instance);
    return p;
}

const uint8_t *WorkingState(const VwInstance *instance) {
    return reinterpret_cast<const uint8_t *>(&instance->s) + VW_SAVE_DATA_SIZE;
}
constexpr size_t kWorkingStateBytes = sizeof(VwInstanceOwn) - VW_SAVE_DATA_SIZE;

// The sample read slice by slice with a position saved after the section start and after
// every call, then read to its end: the working state is what the last records left.
class SavedPositions : public ::testing::TestWithParam<uint8_t> {
  protected:
    void SetUp() override {
        session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
        session.OpenAndSection();
        positions.push_back(Save(session));
        for (int c = 1; c <= kSampleCalls; ++c) {
            session.Read();
            positions.push_back(Save(session));
        }
        ASSERT_EQ(session.host.Lines(), SampleDrawingExpected(GetParam()));
    }

    // Returns to the position saved after call `after` and reads on to the end.
    Lines RestoreAndReadOn(int after) {
        const Position &p = positions[static_cast<size_t>(after)];
        std::vector<uint8_t> before(WorkingState(session.instance),
                                    WorkingState(session.instance) + kWorkingStateBytes);
        VwSetData(p.data.data(), session.instance);
        EXPECT_EQ(VwStreamSeek(session.stream, &p.offset), 0);
        SavedBytes back{};
        VwGetData(back.data(), session.instance);
        EXPECT_EQ(back, p.data) << "VwSaveData comes back as it was";
        EXPECT_EQ(0, std::memcmp(before.data(), WorkingState(session.instance), before.size()))
            << "a restore touches nothing outside VwSaveData";
        session.host.Clear();
        EXPECT_EQ(session.ReadToEnd(100), kSampleCalls - after);
        return session.host.Lines();
    }

    Session session{SampleDrawing(GetParam())};
    std::vector<Position> positions;
};

// After call 1 (O1 read). Slot 1's shift and y scale now hold what O21 and O18 left, and
// O2's scale entry, built over them, carries them in the fields whose flags are clear; O3
// copies its slot 1 into slot 0, whose scale fields O6, O9 and O12 then keep. O13 copies a
// slot 1 whose fields were all set again since, and from there on nothing differs. The pen
// width of O2 is the last width read (O22's 9).
TEST_P(SavedPositions, SlotBytesAndPenKeepWhatTheLastRecordsLeft) {
    const payload::Transform o6Rotation{.flags = 0x0E,
                                        .shiftX = 11,
                                        .shiftY = 12,
                                        .scaleXNew = 300,
                                        .scaleXOld = 200,
                                        .scaleYNew = -300,
                                        .scaleYOld = 600,
                                        .angle = 450};
    const payload::Transform o6Header{.flags = 0x2C,
                                      .shiftX = -3,
                                      .shiftY = 7,
                                      .scaleXNew = 300,
                                      .scaleXOld = 200,
                                      .scaleYNew = 90,
                                      .scaleYOld = 60};
    const Font hello = sample::StringFont();
    const std::map<int, Lines> changed = {
        {2,
         {Start(),
          D(0x30e, Bracket(20, 30, 220, 130,
                           {{.flags = 0x10,
                             .shiftY = -8,
                             .scaleXNew = 300,
                             .scaleXOld = 200,
                             .scaleYNew = -300,
                             .scaleYOld = 600}})),
          S(0x101, PenBytes(0, 9, 0x030201)), S(0x102, FillBytes(2, 0x302010, 3)),
          D(0x30a, Bracket(5, 5, 45, 45,
                           {{.flags = 0x0C,
                             .shiftX = 5,
                             .shiftY = 5,
                             .scaleXNew = 300,
                             .scaleXOld = 200,
                             .scaleYNew = -300,
                             .scaleYOld = 600}})),
          S(0x102, FillBytes(1, 0xFFFFFF, 0)),
          D(0x301, PointBytes({{20, 20}, {10, 20}, {10, 10}, {20, 10}})), M(0x30c), Done()}},
        {4,
         {Start(), S(0x102, FillBytes(2, 0x333231, 0)),
          D(0x30a, Bracket(-3, 7, 197, 67, {o6Rotation, o6Header})),
          S(0x102, FillBytes(0, 0x535251, 0)), D(0x30a, Bracket(0, 0, 30, 40, {})),
          S(0x102, FillBytes(0, 0x737271, 0)), D(0x30a, Bracket(0, 0, 8, 8, {})),
          S(0x102, FillBytes(0, 0x939291, 0)),
          S(0x109, TransformList({{.flags = 0x0E,
                                   .shiftX = 2,
                                   .shiftY = 3,
                                   .scaleXNew = 300,
                                   .scaleXOld = 200,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 900},
                                  {.flags = 0x04,
                                   .shiftX = 4,
                                   .shiftY = 7,
                                   .scaleXNew = 300,
                                   .scaleXOld = 200,
                                   .scaleYNew = 90,
                                   .scaleYOld = 60}})),
          D(0x306, PointBytes({{100, 100}, {0, 100}, {0, 0}, {100, 0}})),
          S(0x109, TransformList({{.flags = 0x01,
                                   .shiftX = 2,
                                   .shiftY = 3,
                                   .scaleXNew = 300,
                                   .scaleXOld = 200,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 900}})),
          Done()}},
        {6,
         {Start(), S(0x102, FillBytes(1, 0xC3C2C1, 0)), D(0x307, Value16Pair(6, 3)),
          D(0x313, PointBytes({{1, 2}, {3, 4}, {5, 6}})), M(0x308), M(0x30b), D(0x30d, Value16(1)),
          S(0x10a, Value16(1)), D(0x30e, Bracket(100, 200, 300, 260, {o6Rotation, o6Header})),
          Done()}},
        {7,
         {Start(), S(0x101, PenBytes(0, 6, 0xD3D2D1)),
          S(0x109, TransformList({{.flags = 0x0E,
                                   .scaleXNew = 300,
                                   .scaleXOld = 200,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 300}})),
          S(0x100, FontBytes(hello)), D(0x312, TextBytes(500, 600, 30, 5, "Hello")),
          S(0x109, TransformList({{.flags = 0x01,
                                   .scaleXNew = 300,
                                   .scaleXOld = 200,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 300}})),
          Done()}},
    };
    EXPECT_EQ(RestoreAndReadOn(1), Resumed(GetParam(), 1, changed));
}

// After call 4, inside kind 27 > kind 20 > kind 28: the groups and the span come back with
// VwSaveData, but pendingSpan holds what the later kind-27 group (O15) stored. So the span
// that O11's close opens has O15's box, no entries and a count of 1: the string O12 closes
// it, the text block then closes the first span, and O14 closes nothing. O12's rotation keeps
// the scale fields of the slot 0 that O21 left, O13 the y scale of the slot 1 that O18 left.
TEST_P(SavedPositions, PendingSpanAndSpansAfterARestoreInsideNestedGroups) {
    const Font block = sample::BlockFont();
    const Font hello = sample::StringFont();
    const std::map<int, Lines> changed = {
        {6,
         {Start(), S(0x102, FillBytes(1, 0xC3C2C1, 0)), D(0x307, Value16Pair(6, 3)),
          D(0x313, PointBytes({{1, 2}, {3, 4}, {5, 6}})), M(0x308), M(0x30b), D(0x30d, Value16(1)),
          S(0x10a, Value16(1)), D(0x30e, Bracket(10, 10, 20, 30, {})), Done()}},
        {7,
         {Start(), S(0x101, PenBytes(0, 6, 0xD3D2D1)),
          S(0x109, TransformList({{.flags = 0x0E,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 300}})),
          S(0x100, FontBytes(hello)), D(0x312, TextBytes(500, 600, 30, 5, "Hello")), M(0x30f),
          S(0x10a, Value16(0)),
          S(0x109, TransformList({{.flags = 0x01,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600,
                                   .angle = 300}})),
          Done()}},
        {8,
         {Start(), S(0x106, Colour(0xE3E2E1)), S(0x101, PenBytes(0, 7, 0xE3E2E1)),
          S(0x109, TransformList({{.flags = 0x10,
                                   .centreX = 10,
                                   .centreY = 20,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600}})),
          S(0x100, FontBytes(block)), D(0x312, TextBytes(1018, 2024, 24, 2, "Ab")),
          S(0x109, TransformList({{.flags = 0x01,
                                   .centreX = 10,
                                   .centreY = 20,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600}})),
          Done()}},
        {10, {Start(), D(0x312, TextBytes(1013, 2126, 24, 3, "Efg")), M(0x30f), Done()}},
        {11,
         {Start(), S(0x102, FillBytes(2, 0x010101, 5)), S(0x101, PenBytes(0, 1, 0x00FFFF)),
          D(0x31f, PointBytes({{5, 5}, {-5, 5}, {-5, -5}, {5, -5}})), Done()}},
    };
    EXPECT_EQ(RestoreAndReadOn(4), Resumed(GetParam(), 4, changed));
}

// After call 8, between the first and the second line of the text block: the lines go on from
// the text origin, the alignment and the strings left that the last records set (O23's 2 and
// O22's 5), and the font the second line first shows is the last one delivered (O23's with
// the face name of the end). With 3 strings still left the block never ends, so the span it
// would close is closed by O14, and both spans close at O19. O18's entry keeps the shift in y
// of the slot 1 that O21 left.
TEST_P(SavedPositions, TextStateAfterARestoreBetweenTheLinesOfABlock) {
    Font last = sample::SansEntry();
    last.height = 24;
    last.width = 12;
    last.escapement = 900;
    last.orientation = 900;
    last.faceName = {'B', 'o', 'l', 'd', 0xFF, 'e', 'r', 'i', 'f'};
    const Font second = sample::SecondLineFont();
    const std::map<int, Lines> changed = {
        // The origin is (1013, 2168): + (-2, 3), then 42 lower.
        {9,
         {Start(), S(0x100, FontBytes(last)), S(0x100, FontBytes(second)),
          D(0x312, TextBytes(1011, 2171, 2, 2, "Cd")), Done()}},
        {10, {Start(), D(0x312, TextBytes(1013, 2210, 2, 3, "Efg")), Done()}},
        {11,
         {Start(), S(0x102, FillBytes(2, 0x010101, 5)), S(0x101, PenBytes(0, 1, 0x00FFFF)),
          D(0x31f, PointBytes({{5, 5}, {-5, 5}, {-5, -5}, {5, -5}})), M(0x30f),
          S(0x10a, Value16(0)), Done()}},
        // O18 scales in y over a slot 1 whose shift in y O21 left at -8 (O13 had set it to 0
        // before the save).
        {13,
         {Start(), S(0x102, FillBytes(1, 0x111111, 0)),
          S(0x109, TransformList({{.flags = 0x20,
                                   .shiftY = -8,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600}})),
          D(0x310, PointBytes({{0, 0}, {300, 600}, {50, 50}})), M(0x30c), M(0x30b), M(0x30b),
          D(0x30d, Value16(1)), S(0x10a, Value16(1)), D(0x30e, Bracket(10, 10, 20, 30, {})),
          S(0x109, TransformList({{.flags = 0x01,
                                   .shiftY = -8,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600}})),
          M(0x30c), Done()}},
        {14,
         {Start(), S(0x102, FillBytes(1, 0x222222, 0)), S(0x101, PenBytes(1, 1, 0x0A0908)),
          D(0x309, PointBytes({{1, 1}, {2, 2}})), M(0x30f), S(0x10a, Value16(0)), M(0x30f),
          Done()}},
    };
    EXPECT_EQ(RestoreAndReadOn(8), Resumed(GetParam(), 8, changed));
}

// After call 14, where the run-length form has a run of zeros half delivered: its 10 copies
// come back with VwSaveData and open O20's body. The object version is 1 until the drawing
// restates it, so O20's trailing group A is not read and O20 and O21 keep the last pen
// width read (9).
TEST_P(SavedPositions, HalfDeliveredRunAndObjectVersion) {
    VwSaveData saved;
    std::memcpy(&saved, positions[14].data.data(), sizeof saved);
    EXPECT_EQ(saved.runCount, GetParam() >= 2 ? 10 : 0);
    EXPECT_EQ(saved.runByte, 0);
    const std::map<int, Lines> changed = {
        {15,
         {Start(), S(0x102, FillBytes(2, 0xBBAA99, 4)), S(0x101, PenBytes(0, 9, 0x887766)),
          D(0x300, PointBytes({{64, 32}, {-1, 32}, {-1, -1}, {64, -1}})), Done()}},
        {16,
         {Start(), S(0x101, PenBytes(5, 9, 0x101010)),
          S(0x109, TransformList({{.flags = 0x08,
                                   .shiftY = -8,
                                   .scaleXNew = 100,
                                   .scaleXOld = 50,
                                   .scaleYNew = -300,
                                   .scaleYOld = 600}})),
          S(0x102, FillBytes(0, 0xFF0000, 0)), S(0x101, PenBytes(0, 9, 0x403020)),
          D(0x307, Value16Pair(6, 3)), D(0x313, PointBytes({{7, -7}, {8, -8}, {9, -9}})), M(0x308),
          Done()}},
    };
    EXPECT_EQ(RestoreAndReadOn(14), Resumed(GetParam(), 14, changed));
}

INSTANTIATE_TEST_SUITE_P(PlainAndRunLength, SavedPositions, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<uint8_t> &param) {
                             return param.param == 1 ? std::string("Plain")
                                                     : std::string("RunLength");
                         });

// ---- Forged saved states ----

// What no saved state may reach: the routine slots, the user values, the drawing header.
struct Untouched {
    std::array<VwRoutine, VW_ROUTINE_SLOTS> slots{};
    uint32_t user1 = 0;
    uint32_t user2 = 0;
    VwDrawingHeader header{};

    explicit Untouched(const VwInstance *instance)
        : user1(instance->user1), user2(instance->user2), header(instance->s.drawingHeader) {
        std::memcpy(slots.data(), instance->soRtns, sizeof slots);
    }

    void Check(const VwInstance *instance) const {
        EXPECT_EQ(0, std::memcmp(slots.data(), instance->soRtns, sizeof slots));
        EXPECT_EQ(user1, instance->user1);
        EXPECT_EQ(user2, instance->user2);
        EXPECT_EQ(0, std::memcmp(&header, &instance->s.drawingHeader, sizeof header));
    }
};

VwSaveData Current(VwInstance *instance) {
    VwSaveData save;
    VwGetData(&save, instance);
    return save;
}

// Hands the state to the filter, which keeps the bytes as they are.
void Forge(const VwSaveData &save, VwInstance *instance) {
    VwSetData(&save, instance);
    VwSaveData back;
    VwGetData(&back, instance);
    EXPECT_EQ(0, std::memcmp(&save, &back, sizeof save));
}

std::vector<uint8_t> ObjectBody(const drawenc::ObjectHeader &header,
                                const std::vector<uint8_t> &section) {
    return drawenc::Object(header, section);
}

std::vector<uint8_t> TwoPointObject() {
    return ObjectBody({.kind = 3, .r = 1, .g = 2, .b = 3},
                      drawenc::TwoPointSection({0x50, 9, 9, 9, 0}, {1, 2}, {3, 4}, 0));
}

std::vector<uint8_t> LineObject() {
    return ObjectBody({.kind = 6, .style = 1, .r = 8, .g = 8, .b = 8},
                      drawenc::LineSection({5, 6}, {7, 8}));
}

class ForgedGroupLevel : public ::testing::TestWithParam<int16_t> {};

// A group level outside -1 to 23 reads as -1: the two-point shape gets its pen and counts
// against the open span, the group record opens level 0 and its member closes it. Every
// level and frame holds a one-member kind-17 group, so a level taken as 23 would show.
TEST_P(ForgedGroupLevel, ReadsAsNoGroupOpen) {
    drawenc::Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecObject, TwoPointObject());
    drawenc::Record(d, drawenc::RecObject,
                    ObjectBody({.kind = 20, .r = 4, .g = 5, .b = 6},
                               drawenc::GroupSection({0x00, 7, 7, 7, 0}, 1)));
    drawenc::Record(d, drawenc::RecObject, LineObject());
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    Session session(d.bytes);
    session.OpenAndSection();
    const Untouched untouched(session.instance);
    VwSaveData save = Current(session.instance);
    save.groupLevel = GetParam();
    save.spanTop = 0;
    save.spanObjectsLeft[0] = 2;
    for (int level = 0; level < kGroupLevels; ++level) {
        save.groupMembersLeft[level] = 1;
        save.groupFrames[level].kind = 17;
    }
    Forge(save, session.instance);
    session.host.Clear();
    session.ReadToEnd(2);
    const Lines expected = {
        Start(),
        S(0x102, FillBytes(0, 0x090909, 0)),
        S(0x101, PenBytes(0, 0, 0x030201)),
        D(0x303, PointBytes({{1, 2}, {3, 4}})),
        Done(),
        S(0x102, FillBytes(1, 0x070707, 0)),
        D(0x30a, Bracket(0, 0, 0, 0, {})),
        D(0x305, PointBytes({{7, 8}, {5, 6}})),
        M(0x30b),
        D(0x30d, Value16(3)),
        M(0x30f),
        Done(),
        BreakLine(2),
    };
    EXPECT_EQ(session.host.Lines(), expected);
    EXPECT_EQ(Current(session.instance).groupLevel, -1);
    EXPECT_EQ(Current(session.instance).spanTop, -1);
    untouched.Check(session.instance);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, ForgedGroupLevel, ::testing::Values(30000, -5, 24, -32768));

class ForgedSpanTop : public ::testing::TestWithParam<int16_t> {};

// A span level outside -1 to 15 reads as -1: the first object counts against nothing, and
// the span record opens level 0, which the next object closes. Every span counter holds 1,
// so a level taken as 15 would close at once.
TEST_P(ForgedSpanTop, ReadsAsNoSpanOpen) {
    drawenc::Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecObject, TwoPointObject());
    drawenc::Record(d, drawenc::RecObject,
                    ObjectBody({.kind = 2, .x2 = 10, .y2 = 10, .r = 4, .g = 4, .b = 4},
                               drawenc::SpanSection(1)));
    drawenc::Record(d, drawenc::RecObject, LineObject());
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    Session session(d.bytes);
    session.OpenAndSection();
    const Untouched untouched(session.instance);
    VwSaveData save = Current(session.instance);
    save.spanTop = GetParam();
    for (uint16_t &left : save.spanObjectsLeft) {
        left = 1;
    }
    Forge(save, session.instance);
    session.host.Clear();
    session.ReadToEnd(2);
    const Lines expected = {
        Start(),
        S(0x102, FillBytes(0, 0x090909, 0)),
        S(0x101, PenBytes(0, 0, 0x030201)),
        D(0x303, PointBytes({{1, 2}, {3, 4}})),
        Done(),
        D(0x30e, Bracket(0, 0, 10, 10, {})),
        S(0x101, PenBytes(0, 0, 0x040404)),
        S(0x101, PenBytes(1, 0, 0x080808)),
        D(0x305, PointBytes({{7, 8}, {5, 6}})),
        M(0x30f),
        Done(),
        BreakLine(2),
    };
    EXPECT_EQ(session.host.Lines(), expected);
    EXPECT_EQ(Current(session.instance).spanTop, -1);
    untouched.Check(session.instance);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, ForgedSpanTop, ::testing::Values(99, 16, -2, 32767));

class ForgedFontCount : public ::testing::TestWithParam<int16_t> {};

drawenc::FontDesc FileFont(int16_t height, int16_t width, int16_t weight, uint8_t pitch,
                           std::string_view face) {
    drawenc::FontDesc f;
    f.height = height;
    f.width = width;
    f.weight = weight;
    f.pitchAndFamily = pitch;
    f.faceName = drawenc::PaddedFaceName(face);
    return f;
}

// The font item of a string 20 high and 10 wide in the entry's font.
std::string FontLine(int16_t weight, uint8_t pitch, std::string_view face) {
    Font f{.height = 20, .width = 10, .weight = weight, .pitchAndFamily = pitch};
    f.faceName = drawenc::PaddedFaceName(face);
    return S(0x100, FontBytes(f));
}

std::vector<uint8_t> StringObject(uint8_t fontId, int16_t x) {
    return ObjectBody({.kind = 5}, drawenc::TextStringSection(fontId, 1, 20, 10, x, 0, 0x00));
}

// A font count outside 0 to 15 reads as 0: the lookup takes entry 0 whatever the id, and the
// next font entry fills slot 0, which the lookup then searches.
TEST_P(ForgedFontCount, ReadsAsAnEmptyTable) {
    drawenc::Drawing d = drawenc::Begin(1);
    drawenc::Record(d, drawenc::RecFontEntry,
                    drawenc::FontEntry(1, FileFont(11, 1, 400, 0x11, "Alpha")));
    drawenc::Record(d, drawenc::RecFontEntry,
                    drawenc::FontEntry(2, FileFont(12, 2, 700, 0x22, "Beta")));
    const char *const text[] = {"a", "b", "c", "d"};
    const uint8_t ids[] = {2, 2, 3, 2};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            drawenc::Record(d, drawenc::RecFontEntry,
                            drawenc::FontEntry(3, FileFont(13, 3, 300, 0x33, "Gamma")));
        }
        drawenc::Record(d, drawenc::RecObject, StringObject(ids[i], static_cast<int16_t>(i + 1)));
        drawenc::Record(d, drawenc::RecTextString, drawenc::TextString(text[i]));
    }
    drawenc::Record(d, drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    Session session(d.bytes);
    session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    session.OpenAndSection();
    session.host.Clear();
    session.Read(); // the two entries and the first string, in entry 2's font
    const Untouched untouched(session.instance);
    VwSaveData save = Current(session.instance);
    save.fontCount = GetParam();
    Forge(save, session.instance);
    session.host.breakAnswer = [](uint16_t kind) -> int16_t { return kind == 2 ? 1 : 0; };
    session.ReadToEnd(2);
    const Lines expected = {
        Start(),
        FontLine(700, 0x22, "Beta"),
        D(0x312, TextBytes(1, 0, 0, 1, "a")),
        Done(),
        Start(),
        FontLine(400, 0x11, "Alpha"),
        D(0x312, TextBytes(2, 0, 0, 1, "b")),
        Done(),
        FontLine(300, 0x33, "Gamma"),
        D(0x312, TextBytes(3, 0, 0, 1, "c")),
        Done(),
        FontLine(300, 0x33, "Gamma"),
        D(0x312, TextBytes(4, 0, 0, 1, "d")),
        Done(),
        BreakLine(2),
    };
    EXPECT_EQ(session.host.Lines(), expected);
    EXPECT_EQ(session.instance->s.save.fontCount, 1);
    EXPECT_EQ(session.instance->s.fontTable[0].id, 3);
    EXPECT_EQ(session.instance->s.fontTable[1].id, 2);
    untouched.Check(session.instance);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, ForgedFontCount, ::testing::Values(200, -3, 16, -32768));

// Random saved states, each handed over before a call from a random saved position of the
// sample: whatever the filter makes of them, it keeps to the instance's own state, and the
// host can still read to an end.
TEST(ForgedSavedState, RandomBytesReachNoSlotUserValueOrHeader) {
    for (uint8_t version : {uint8_t{1}, uint8_t{2}}) {
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
            SCOPED_TRACE("version " + std::to_string(version) + ", seed " + std::to_string(seed));
            Session session(SampleDrawing(version));
            session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
            session.OpenAndSection();
            std::vector<uint32_t> offsets;
            for (int c = 0; c <= kSampleCalls; ++c) {
                offsets.push_back(Save(session).offset);
                session.Read();
            }
            const Untouched untouched(session.instance);
            std::mt19937 rng(seed);
            std::uniform_int_distribution<int> byte(0, 255);
            for (int round = 0; round < 12; ++round) {
                SavedBytes forged;
                for (uint8_t &b : forged) {
                    b = static_cast<uint8_t>(byte(rng));
                }
                VwSetData(forged.data(), session.instance);
                const uint32_t offset = offsets[rng() % offsets.size()];
                VwStreamSeek(session.stream, &offset);
                session.Read();
            }
            session.host.breakAnswer = [](uint16_t kind) -> int16_t { return kind == 2 ? 1 : 0; };
            session.ReadToEnd(4);
            untouched.Check(session.instance);
        }
    }
}

} // namespace
