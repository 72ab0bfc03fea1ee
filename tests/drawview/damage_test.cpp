// damage_test.cpp: drawings cut short or altered are read as far as their whole records and
// reported damaged, with the reason and the items kept and left out; whole ones stay whole.
#include "support.h"

#include "drawing_encoder.h"
#include "host/make/make_source.h"
#include "host/session/damage.h"
#include "host/session/filter_loader.h"
#include "host/session/framing.h"
#include "host/session/host_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

using namespace drawtest;
using namespace drawview;

namespace {

// The items a read delivered, each as its code and payload bytes.
class ItemLog : public ItemSink {
  public:
    void Item(bool state, uint16_t code, uint16_t size, const uint8_t *payload) override {
        // Appended piece by piece (g++ 12's false -Wrestrict on "s" + a temporary).
        std::string line(1, state ? 's' : 'd');
        line += std::to_string(code);
        line += ':';
        char hex[4];
        for (uint16_t i = 0; i < size; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", payload[i]);
            line += hex;
        }
        items.push_back(line);
    }
    std::vector<std::string> items;
};

// A drawing made from source as drawview make makes it, with the stored end of every record
// found by writing the records again one at a time with the encoder.
struct Fixture {
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts, ends, framing;
    std::vector<uint8_t> types;
};

Fixture Made(const std::string &source, bool runLength, bool dense) {
    Fixture f;
    std::string error;
    EXPECT_TRUE(MakeDrawing(source, "fixture.src", runLength, f.bytes, error)) << error;
    if (dense) {
        f.bytes = *drawenc::RecodeDense(f.bytes);
    }
    std::optional<drawenc::ReadBack> back = drawenc::ReadRecords(f.bytes);
    EXPECT_TRUE(back.has_value());
    drawenc::Drawing d =
        dense ? drawenc::BeginDense(back->start[2]) : drawenc::Begin(back->start[2]);
    std::copy(back->start.begin() + 3, back->start.end(), d.bytes.begin() + 3);
    for (const drawenc::ReadBack::Rec &rec : back->records) {
        f.starts.push_back(d.bytes.size());
        drawenc::Record(d, rec.type, rec.body, rec.framing);
        f.ends.push_back(d.bytes.size());
        f.types.push_back(rec.type);
        bool escaped = rec.body.size() >= 255 || rec.framing == drawenc::Framing::Escape;
        f.framing.push_back(escaped ? 4 : 2);
    }
    EXPECT_EQ(d.bytes, f.bytes) << "the records written again are the drawing";
    return f;
}

// The reason a cut after n bytes gives, worked out from the record ends alone.
std::string ExpectedReason(const Fixture &f, size_t n, size_t &record) {
    const std::string at = "the drawing ends at byte " + std::to_string(n);
    if (n < 9) {
        return "truncated: " + at + ", inside its 9 leading bytes";
    }
    for (record = 0; record < f.starts.size(); ++record) {
        if (n == f.starts[record]) {
            return record == 0
                       ? "no end record: " + at + ", before its first record"
                       : "no end record: " + at + " after record " + std::to_string(record) +
                             " (type " + std::to_string(f.types[record - 1]) +
                             "), without its end record";
        }
        if (n < f.ends[record]) {
            std::string where = n < f.starts[record] + f.framing[record]
                                    ? "in its framing"
                                    : "type " + std::to_string(f.types[record]);
            return "truncated: " + at + ", inside record " + std::to_string(record + 1) + " (" +
                   where + "), before its end record";
        }
    }
    return {};
}

class Damage : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }
    ReadResult Read(const std::vector<uint8_t> &bytes, ItemLog &log, bool dropFiller) {
        ReadOptions options;
        options.dropFiller = dropFiller;
        return ReadDrawing(filter_, bytes, log, options);
    }
    Filter filter_;
};

std::vector<uint8_t> Cut(const std::vector<uint8_t> &bytes, size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)};
}

TEST_F(Damage, EveryCutIsDamagedAndDrawsExactlyItsWholeRecords) {
    const std::string house = ReadFile(std::string(DRAWVIEW_SOURCES) + "/house.src");
    ASSERT_FALSE(house.empty());
    struct Row {
        const char *name;
        bool runLength, dense;
    } rows[] = {{"plain", false, false}, {"run-length", true, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Fixture f = Made(house, row.runLength, row.dense);
        ASSERT_EQ(f.types.back(), drawenc::RecEndOfDrawing);
        ItemLog whole;
        ReadResult w = Read(f.bytes, whole, true);
        EXPECT_EQ(w.status, ReadStatus::Ok) << w.error;
        EXPECT_EQ(w.fillerItems, 0);
        // The items of the records before each record: a cut there leaves no record cut.
        // (Before the first, the read-start item counts as filler: nothing is whole.)
        std::vector<std::vector<std::string>> before;
        for (size_t start : f.starts) {
            ItemLog log;
            ReadResult r = Read(Cut(f.bytes, start), log, true);
            EXPECT_EQ(r.fillerItems, start == 9 ? 1 : 0) << start;
            ASSERT_LE(log.items.size(), whole.items.size());
            EXPECT_TRUE(std::equal(log.items.begin(), log.items.end(), whole.items.begin()))
                << "the items at a record boundary begin the whole drawing's: " << start;
            before.push_back(log.items);
        }
        int cutObjects = 0;
        for (size_t n = 2; n < f.bytes.size(); ++n) {
            SCOPED_TRACE(n);
            size_t record = 0;
            const std::string reason = ExpectedReason(f, n, record);
            ItemLog drawn, delivered;
            ReadResult r = Read(Cut(f.bytes, n), drawn, true);
            ReadResult all = Read(Cut(f.bytes, n), delivered, false);
            ASSERT_EQ(r.status, ReadStatus::Damaged);
            EXPECT_EQ(r.error, reason);
            EXPECT_EQ(all.error, reason);
            if (n < 9) {
                continue;
            }
            EXPECT_EQ(drawn.items, before[record]) << reason;
            EXPECT_EQ(delivered.items.size(),
                      drawn.items.size() + static_cast<size_t>(r.fillerItems));
            EXPECT_EQ(r.fillerItems, all.fillerItems);
            // An object record cut in its body delivers its figure from filler, never drawn.
            if (f.types[record] == drawenc::RecObject &&
                n >= f.starts[record] + f.framing[record]) {
                EXPECT_GT(r.fillerItems, 0) << reason;
                ++cutObjects;
            }
        }
        EXPECT_GT(cutObjects, 100);
    }
}

TEST_F(Damage, AlteredDrawings) {
    // 9 leading bytes, the extent record (9 to 18), the line record (its length 55 at 19, its
    // type 7 at 20, its body 21 to 75), the end record at 76 and 77.
    const std::string line = "version 1\nextent 0 0 960 480\nline from=1,2 to=3,4\nend\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(MakeDrawing(line, "line.src", false, bytes, error)) << error;
    ASSERT_EQ(bytes.size(), 78u);
    ASSERT_EQ(bytes[19], 55);
    ASSERT_EQ(bytes[20], 7);
    ASSERT_EQ(bytes[76], 0);
    ASSERT_EQ(bytes[77], 254);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = bytes;
        b[at] = value;
        return b;
    };
    // Two empty type-4 records inside the body of a third: with its length of 4 they are its
    // body, with the length flipped to 0 they are records of their own; both are legal.
    drawenc::Drawing nested = drawenc::Begin(1);
    const uint8_t inner[] = {0x00, 0x04, 0x00, 0x04};
    drawenc::Record(nested, 4, inner);
    drawenc::Record(nested, drawenc::RecEndOfDrawing, {});
    ASSERT_EQ(nested.bytes[9], 4);
    std::vector<uint8_t> flippedShort = nested.bytes;
    flippedShort[9] = 0x00;
    std::vector<uint8_t> flippedLong = nested.bytes;
    flippedLong[9] = 0x44;
    struct Row {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason; // empty: whole
        size_t figures;     // line items drawn (0x305)
    } rows[] = {
        {"whole", bytes, "", 1},
        {"lost end record", Cut(bytes, 76),
         "no end record: the drawing ends at byte 76 after record 2 (type 7), without its end "
         "record",
         1},
        {"length past the end", with(19, 200),
         "truncated: the drawing ends at byte 78, inside record 2 (type 7), before its end record",
         0},
        {"escaped length past the end",
         [&] {
             std::vector<uint8_t> b = Cut(bytes, 19);
             for (uint8_t v : {0xFF, 0x00, 0x01, 0x07}) { // 256 bytes of body
                 b.push_back(v);
             }
             b.insert(b.end(), bytes.begin() + 21, bytes.end());
             return b;
         }(),
         "truncated: the drawing ends at byte 80, inside record 2 (type 7), before its end record",
         0},
        {"a length byte flipped short, still legal", flippedShort, "", 0},
        {"a length byte flipped long", flippedLong,
         "truncated: the drawing ends at byte 17, inside record 1 (type 4), before its end record",
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ItemLog log;
        ReadResult r = Read(row.bytes, log, true);
        EXPECT_EQ(r.status, *row.reason == 0 ? ReadStatus::Ok : ReadStatus::Damaged);
        EXPECT_EQ(r.error, row.reason);
        size_t figures = 0;
        for (const std::string &item : log.items) {
            figures += item.rfind("d773:", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(figures, row.figures);
    }
}

TEST_F(Damage, TheCommandsSayDamagedAndExitOne) {
    TempDir dir;
    std::string house = ReadFile(Example("house"));
    WriteFile(dir.File("cut.sgf"), house.substr(0, 700));
    const std::string reason =
        "truncated: the drawing ends at byte 700, inside record 16 (type 7), before its end record";
    Result dump = Drawview({"dump", dir.File("cut.sgf")});
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.out.substr(dump.out.rfind("damaged:")), "damaged: " + reason + "\n");
    Result json = Drawview({"dump", "--json", dir.File("cut.sgf")});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.substr(json.out.rfind("{\"call\":\"damaged\"")),
              "{\"call\":\"damaged\",\"reason\":\"" + reason + "\"}\n");
    Result render = Drawview({"render", dir.File("cut.sgf"), "-o", dir.File("cut.png")});
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.err, "drawview: " + dir.File("cut.sgf") + ": " + reason + "\n");
    EXPECT_FALSE(ReadFile(dir.File("cut.png")).empty()) << "the page is written";
    // A batch counts it apart and exits 1 too.
    std::string made = dir.File("in");
    std::filesystem::create_directories(made);
    WriteFile(made + "/cut.sgf", house.substr(0, 700));
    WriteFile(made + "/house.sgf", house);
    Result batch = Drawview({"render", made, "-o", dir.File("out/")});
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(
        batch.err.find("2 of 2 drawings converted to " + dir.File("out/") + ", 1 of them damaged"),
        std::string::npos)
        << batch.err;
    // A whole drawing: no closing line, exit 0.
    Result whole = Drawview({"dump", Example("house")});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out.find("damaged"), std::string::npos);
}

TEST_F(Damage, WholeDrawingsAreWhole) {
    for (const char *name : {"house", "chart", "diagram", "text", "text-rle"}) {
        std::string text = ReadFile(Example(name));
        std::vector<uint8_t> bytes(text.begin(), text.end());
        ItemLog log;
        ReadResult r = Read(bytes, log, true);
        EXPECT_EQ(r.status, ReadStatus::Ok) << name << ": " << r.error;
    }
    // The render corpus's drawings whose records all lie inside the file, by their framing:
    // whole, unless a record read whole by the filter's fixed layout of its type (an object
    // record shorter than its fields, say) takes the filter past the file's end.
    int corpusWhole = 0, readPast = 0;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(DRAWVIEW_FUZZ_DIR) + "/corpus/render")) {
        std::string text = ReadFile(entry.path().string());
        std::vector<uint8_t> bytes(text.begin(), text.end());
        MemorySource source(bytes);
        if (!WalkFraming(source).Whole()) {
            continue;
        }
        ItemLog log;
        ReadResult r = Read(bytes, log, true);
        if (r.status == ReadStatus::Ok) {
            ++corpusWhole;
            continue;
        }
        ++readPast;
        EXPECT_EQ(r.error, "truncated: the drawing ends at byte " + std::to_string(bytes.size()) +
                               ", and its records as read run on past it")
            << entry.path();
    }
    EXPECT_GT(corpusWhole, 2 * readPast) << corpusWhole << " whole, " << readPast << " read past";
    // Drawings of random records of every kind, plain, run-length and dense, with escaped
    // lengths: each ends at its end record.
    std::mt19937 rng(1905);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Each kind with the fewest body bytes its reader takes (a fixed layout is read whole).
    const struct {
        uint8_t type;
        int least;
    } kinds[] = {{2, 0},   {4, 0},   {5, 4},  {6, 0},  {7, 0},  {8, 0},   {10, 0}, {17, 1},
                 {21, 51}, {31, 14}, {33, 2}, {34, 0}, {36, 0}, {200, 0}, {255, 1}};
    for (int i = 0; i < 1000; ++i) {
        const int mode = i % 3;
        drawenc::Drawing d = mode == 2 ? drawenc::BeginDense(2) : drawenc::Begin(mode == 0 ? 1 : 2);
        const int records = pick(0, 12);
        for (int k = 0; k < records; ++k) {
            const auto &kind = kinds[pick(0, std::size(kinds) - 1)];
            std::vector<uint8_t> body(
                static_cast<size_t>(std::max(kind.least, pick(0, 1) ? pick(0, 40) : pick(0, 600))));
            const int fill = pick(0, 2);
            for (uint8_t &b : body) {
                b = static_cast<uint8_t>(fill == 0 ? 0 : fill == 1 ? 0xFF : pick(0, 255));
            }
            drawenc::Record(d, kind.type, body,
                            pick(0, 3) == 0 ? drawenc::Framing::Escape : drawenc::Framing::Auto);
        }
        drawenc::Record(d, drawenc::RecEndOfDrawing, {});
        MemorySource source(d.bytes);
        FramingWalk walk = WalkFraming(source);
        EXPECT_TRUE(walk.Whole()) << i << ": " << FramingDamage(walk);
        EXPECT_EQ(walk.records, static_cast<uint32_t>(records + 1)) << i;
    }
}

TEST_F(Damage, InfoNamesRecordTypesWithoutARow) {
    // Type 0 has no row in the record table: info lists it without a name (a row of zeros
    // once stood in for it, with no name to read).
    drawenc::Drawing d = drawenc::Begin(1);
    const uint8_t two[] = {1, 2};
    drawenc::Record(d, 0, two);
    drawenc::Record(d, drawenc::RecEndOfDrawing, {});
    TempDir dir;
    WriteFile(dir.File("zero.sgf"), std::string(d.bytes.begin(), d.bytes.end()));
    Result run = Drawview({"info", "--json", dir.File("zero.sgf")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"records-by-type\":[{\"type\":0,\"name\":\"\",\"count\":1},"
                           "{\"type\":254,\"name\":\"end-of-drawing\",\"count\":1}]"),
              std::string::npos)
        << run.out;
}

TEST(DamageVerdict, ItemsOutsideTheirCataloguedSizes) {
    FramingWalk walk;
    walk.end = FramingEnd::EndRecord;
    EndWatch watch;
    ItemSizeCheck sizes;
    sizes.Note(VW_ITEM_PEN, 12); // within its one size
    EXPECT_EQ(DamageVerdict(walk, watch, sizes), "");
    sizes.Note(VW_ITEM_PEN, 3);
    sizes.Note(VW_ITEM_PEN, 4000);
    EXPECT_EQ(sizes.outOfRange, 2u);
    EXPECT_EQ(DamageVerdict(walk, watch, sizes)
                  .rfind("bad item sizes: 2 items, the first an item "
                         "0x101 (pen) of 3 bytes",
                         0),
              0u)
        << DamageVerdict(walk, watch, sizes);
}

} // namespace
