// hostile_input_test.cpp: lengths, depths, counts and sizes past what a well-made drawing
// holds: long bodies, deep groups and spans, empty groups, full font tables, names and
// strings past their room, long sub-records and long runs.
#include "fault_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace drawenc;

namespace {

const FillData kFill{0x50, 0x10, 0x20, 0x30, 0};

ObjectHeader Header(int8_t kind) {
    ObjectHeader h;
    h.kind = kind;
    h.r = 0x11;
    h.g = 0x22;
    h.b = 0x33;
    return h;
}

Bytes Square() {
    return Object(Header(0), FourPointSection(kFill, {1, 2}, {3, 4}, {5, 6}, {7, 8}));
}

// A whole read with the default host; the items without the 0x107 of the one call.
struct Read {
    Lines items;
    std::vector<uint16_t> codes;
    int64_t allocations = 0;
    int breaksOfKindTen = 0;
    bool hostPartSame = false;
};

Read ReadDrawing(const Drawing &d) {
    CountedRead read(d.bytes);
    Read r;
    if (!read.OpenAndSection()) {
        ADD_FAILURE() << "the drawing does not open";
        return r;
    }
    InstanceSnapshot snapshot(read.session.instance);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = read.ReadCall();
    }
    EXPECT_TRUE(ended);
    r.items = ItemsWithoutReadStart(read.session.host);
    for (const HostEvent &e : read.session.host.events) {
        if (e.kind == HostEvent::DrawItem || e.kind == HostEvent::StateItem) {
            if (e.code != 0x107) {
                r.codes.push_back(e.code);
            }
        } else if (e.kind == HostEvent::Break && e.code == SoBreakObjectDone) {
            ++r.breaksOfKindTen;
        }
    }
    r.allocations = read.AllocationsSinceOpen();
    r.hostPartSame = snapshot.Same(read.session.instance);
    const VwSaveData &save = read.session.instance->s.save;
    EXPECT_GE(save.groupLevel, -1);
    EXPECT_LT(save.groupLevel, 24);
    EXPECT_GE(save.spanTop, -1);
    EXPECT_LT(save.spanTop, 16);
    EXPECT_GE(save.fontCount, 0);
    EXPECT_LT(save.fontCount, 16);
    return r;
}

std::vector<uint16_t> Repeat(std::vector<uint16_t> codes, int times) {
    std::vector<uint16_t> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), codes.begin(), codes.end());
    }
    return out;
}

std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// ---- Lengths of 32,768 to 65,535 ----

class LongLength : public testing::TestWithParam<uint16_t> {};

TEST_P(LongLength, SkipsTheBodyWholeAndFramesTheNextRecordAfterIt) {
    for (bool runLength : {false, true}) {
        Drawing d = Begin(runLength ? 2 : 1);
        Record(d, 4, Bytes(GetParam(), 0x07));
        Record(d, 123, Bytes(GetParam(), 0x07)); // no handler
        Record(d, RecObject, LineObject());
        Record(d, RecEndOfDrawing, EndOfDrawing());
        Read r = ReadDrawing(d);
        EXPECT_EQ(r.items, LineItems());
        EXPECT_EQ(r.breaksOfKindTen, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongLength, testing::Values(32768, 40000, 65535));

TEST(LongLength, APointRecordCountsLengthOverFourPoints) {
    // 65,535 bytes: 16,383 points, then 3 bytes skipped. 127 full chunks and one of 127
    // points (508 bytes), after a begin item of poly kind 1 with the count 0x3FFF.
    Drawing d = Begin(2);
    Record(d, RecObject, Object(Header(8), PolySection(kFill, 0)));
    Record(d, RecPointData, Bytes(65535, 0x01));
    Record(d, RecObject, LineObject());
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    ASSERT_GE(r.items.size(), 5u);
    EXPECT_EQ(r.items[2], "draw 0307 4 0100ff3f");
    EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), 0x313), 128);
    auto last = std::find(r.items.begin(), r.items.end(), "draw 0308 0 null");
    ASSERT_NE(last, r.items.end());
    EXPECT_EQ((last - 1)->substr(0, 14), "draw 0313 508 ");
    EXPECT_EQ(Lines(last + 1, r.items.end()), LineItems());
    EXPECT_EQ(r.breaksOfKindTen, 2);
}

// ---- Depth ----

TEST(Depth, A25thGroupLevelIsRefusedAndItsMemberCountsAgainstTheInnermost) {
    Drawing d = Begin(1);
    for (int i = 0; i < 25; ++i) {
        Record(d, RecObject, Object(Header(20), GroupSection(kFill, 1)));
    }
    Record(d, RecObject, Square());
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    // 24 groups open (fill, begin); the 25th gives its fill alone. The square closes all
    // 24 levels, and the top one's close mark follows.
    EXPECT_EQ(
        r.codes,
        Join({Repeat({0x102, 0x30a}, 24), {0x102}, {0x102, 0x300}, Repeat({0x30b}, 24), {0x30d}}));
    EXPECT_EQ(r.items.back(), "draw 030d 2 0300");
    EXPECT_TRUE(r.hostPartSame);
    EXPECT_EQ(r.allocations, 0);
}

TEST(Depth, A17thSpanIsRefusedButItsPenStillGoesOut) {
    Drawing d = Begin(1);
    for (int i = 0; i < 17; ++i) {
        Record(d, RecObject, Object(Header(2), SpanSection(1)));
    }
    Record(d, RecObject, Square());
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    EXPECT_EQ(
        r.codes,
        Join({Repeat({0x30e, 0x101}, 16), {0x101}, {0x102, 0x101, 0x300}, Repeat({0x30f}, 16)}));
    EXPECT_TRUE(r.hostPartSame);
}

TEST(Depth, AKindTwentySevenCloseWithSixteenSpansOpenOpensNoSpan) {
    Drawing d = Begin(1);
    for (int i = 0; i < 16; ++i) {
        Record(d, RecObject, Object(Header(2), SpanSection(2)));
    }
    Record(d, RecObject, Object(Header(27), GroupSection(kFill, 1)));
    Record(d, RecObject, Square());
    Record(d, RecObject, Square()); // counts against the innermost span: 2 -> 1
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    // The group closes (0x30b) without 0x30d, 0x10a or 0x30e, and counts against nothing.
    EXPECT_EQ(r.codes, Join({Repeat({0x30e, 0x101}, 16),
                             {0x102, 0x30a},
                             {0x102, 0x300, 0x30b},
                             {0x102, 0x101, 0x300}}));
    EXPECT_EQ(r.breaksOfKindTen, 2);
}

// ---- Counts ----

TEST(MemberCount, ZeroKeepsTheGroupOpenFor256Objects) {
    for (int members : {255, 256}) {
        Drawing d = Begin(1);
        Record(d, RecObject, Object(Header(20), GroupSection(kFill, 0)));
        for (int i = 0; i < members; ++i) {
            Record(d, RecObject, Square());
        }
        Record(d, RecEndOfDrawing, EndOfDrawing());
        Read r = ReadDrawing(d);
        EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), 0x30b), members == 256 ? 1 : 0);
        EXPECT_EQ(r.breaksOfKindTen, members);
    }
}

TEST(FontTable, AnIdPastTheFifteenthSelectsEntryZero) {
    Drawing d = Begin(1);
    for (int id = 1; id <= 17; ++id) {
        FontDesc font;
        font.faceName = PaddedFaceName(std::string(1, static_cast<char>('A' + id - 1)));
        Record(d, RecFontEntry, FontEntry(static_cast<uint8_t>(id), font));
    }
    for (uint8_t id : {15, 16, 17}) {
        Record(d, RecObject, Object(Header(29), TextBlockSection(0, 0, true)));
        Record(d, RecTextHeader, TextHeader(0, id, 0, 10, 0));
    }
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    std::vector<char> faces;
    for (const std::string &line : r.items) {
        if (line.rfind("state 0100 50 ", 0) == 0) {
            // faceName begins at payload byte 18: hex digits 36 and 37 of the payload.
            std::string hex = line.substr(14 + 36, 2);
            faces.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        }
    }
    // Id 15 is entry 14 ("O"); 16 and 17 are not searched and take entry 0 ("A").
    EXPECT_EQ(faces, (std::vector<char>{'O', 'A', 'A'}));
}

// ---- Room ----

TEST(Room, AFaceNamePast32BytesKeepsItsFirst32) {
    Bytes name(40);
    for (size_t i = 0; i < name.size(); ++i) {
        name[i] = static_cast<uint8_t>(0x41 + i);
    }
    Drawing d = Begin(1);
    Record(d, RecFaceName, FaceName(name));
    Record(d, RecObject, LineObject());
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    ASSERT_EQ(r.items.size(), 3u);
    // Height, width (0 from the open), escapement, orientation and weight 0; italic to
    // clipPrecision 0; quality 1 (from the open); pitchAndFamily 0; then 0x41 to 0x60.
    std::string face;
    for (size_t i = 0; i < 32; ++i) {
        face += Hex({name[i]});
    }
    EXPECT_EQ(r.items[0], "state 0100 50 " + std::string(32, '0') + "0100" + face);
    EXPECT_EQ(Lines(r.items.begin() + 1, r.items.end()), LineItems());
}

TEST(Room, AStringPast504CharactersDeliversItsFirst504) {
    std::string chars(600, 'a');
    for (size_t i = 504; i < chars.size(); ++i) {
        chars[i] = 'z';
    }
    for (bool inLine : {false, true}) {
        Drawing d = Begin(1);
        if (inLine) {
            Record(d, RecObject, Object(Header(25), TextBlockSection(0, 0, true)));
            Record(d, RecTextHeader, TextHeader(0, 0, 0, 0, 1));
            Record(d, RecTextLine, TextLine({SubString(0, 0, chars)}));
        } else {
            Record(d, RecObject, Object(Header(5), TextStringSection(0, 600, 0, 0, 0, 0, 0)));
            Record(d, RecTextString, TextString(chars));
        }
        Record(d, RecObject, LineObject());
        Record(d, RecEndOfDrawing, EndOfDrawing());
        Read r = ReadDrawing(d);
        auto text = std::find_if(r.items.begin(), r.items.end(), [](const std::string &l) {
            return l.rfind("draw 0312 ", 0) == 0;
        });
        ASSERT_NE(text, r.items.end());
        // x 0, y 0, alignment 0, length 600 (0x0258), then 504 'a'.
        EXPECT_EQ(*text, "draw 0312 512 0000000000005802" + Hex(Bytes(504, 'a')));
        if (!inLine) {
            // The rest of the body is consumed: the next record is framed after it. (A
            // sub-record of 614 bytes declares only its low byte, 102, so the line reads
            // on into the records after it, as sub-records.)
            ASSERT_GE(r.items.size(), 2u);
            EXPECT_EQ(Lines(r.items.end() - 2, r.items.end()), LineItems());
        }
    }
}

// ---- Sub-record lengths of 128 and more ----

class LongSubRecord : public testing::TestWithParam<uint16_t> {};

TEST_P(LongSubRecord, IsSkippedWholeAndTheLineGoesOn) {
    // A sub-record of a type without a handler, declared GetParam(), whose low byte is
    // 128 or more, followed by a string: the line consumes 3 + low byte, then the string.
    const size_t skipped = GetParam() & 0xFF;
    Drawing d = Begin(1);
    Record(d, RecObject, Object(Header(25), TextBlockSection(100, 200, true)));
    Record(d, RecTextHeader, TextHeader(0, 0, 0, 0, 1));
    Record(d, RecTextLine,
           TextLine({SubRaw(5, GetParam(), Bytes(skipped, 0x04)), SubString(1, 2, "ok")}));
    Record(d, RecObject, LineObject());
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    // x 101, y 202, alignment 0, length 2, "ok".
    EXPECT_NE(std::find(r.items.begin(), r.items.end(), "draw 0312 10 6500ca00000002006f6b"),
              r.items.end());
    EXPECT_EQ(Lines(r.items.end() - 2, r.items.end()), LineItems());
    EXPECT_EQ(r.breaksOfKindTen, 2);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongSubRecord, testing::Values(0x80, 0xC8, 0xFF, 0x1FF));

TEST(LongSubRecord, AStringOfMoreThan113CharactersCountsOnPastTheLowByte) {
    // 14 + 200 characters declared as 214 (0xD6): the handler's count 214 equals the
    // declared length, so nothing is dropped and the next sub-record follows directly.
    Drawing d = Begin(1);
    Record(d, RecObject, Object(Header(25), TextBlockSection(0, 0, true)));
    Record(d, RecTextHeader, TextHeader(0, 0, 0, 0, 2));
    Record(d, RecTextLine,
           TextLine({SubString(0, 0, std::string(200, 'q')), SubString(0, 0, "r")}));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    Read r = ReadDrawing(d);
    EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), 0x312), 2);
    EXPECT_EQ(r.items.back(), "draw 0312 9 000000000000010072");
}

// ---- A run of 65,536 across records and a saved position ----

TEST(LongRun, CrossesRecordsAndASavedPositionResumesIt) {
    // Stored: a type-4 record of 10 bytes holding the code 0xFF 0x00 0x07 (65,536 copies of
    // 7); then records whose bodies store nothing and take the run's copies.
    Drawing d = Begin(2);
    RecordStored(d, 4, 10, Bytes{0xFF, 0x00, 0x07});
    RecordStored(d, RecFaceName, 4, Bytes{});   // copies 11 to 14
    RecordStored(d, RecTextString, 2, Bytes{}); // 15, 16: finishes an object
    RecordStored(d, RecTextString, 3, Bytes{}); // 17 to 19
    Record(d, RecEndOfDrawing, EndOfDrawing());

    Session session(d.bytes);
    session.host.breakAnswer = [](uint16_t) -> int16_t { return 1; };
    session.OpenAndSection();
    session.Read();
    const Lines first = session.host.ItemLines();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1].substr(first[1].size() - 64, 8), "07070707"); // the face name
    EXPECT_EQ(first[3], "draw 0312 10 00000000000000000707");
    EXPECT_EQ(session.instance->s.save.runCount, 65536 - 16);

    uint32_t position = 0;
    VwStreamTell(session.stream, &position);
    uint8_t saved[VW_SAVE_DATA_SIZE];
    VwGetData(saved, session.instance);
    session.Read();
    EXPECT_EQ(session.instance->s.save.runCount, 65536 - 19);

    session.host.Clear();
    VwSetData(saved, session.instance);
    ASSERT_EQ(VwStreamSeek(session.stream, &position), 0);
    session.Read();
    const Lines again = session.host.ItemLines();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2], "draw 0312 11 00000000000000000707"
                        "07");
    EXPECT_EQ(session.instance->s.save.runCount, 65536 - 19);
}

} // namespace
