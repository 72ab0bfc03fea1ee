// hostile_test.cpp: damaged and hostile drawings, and item streams no filter would send, never
// crash or hang the host; it renders what it received.
#include "support.h"

#include "host/dump/item_decoder.h"
#include "host/make/make_source.h"
#include "host/render/render_output.h"
#include "host/render/renderer.h"
#include "host/session/filter_loader.h"
#include "host/session/host_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>

using namespace drawtest;
using namespace drawview;

namespace {

class Hostile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadFilter(DRAWVIEW_FILTER, filter_, error)) << error;
    }

    // Dumps (in slices, with a resumed position) and renders; returns whether it rendered.
    bool Exercise(const std::vector<uint8_t> &bytes) {
        std::ostringstream sink;
        DumpSink dump(DumpFormat::Text, sink);
        ReadDrawing(filter_, bytes, dump, {3, 2});
        RenderOptions options;
        options.width = 120;
        std::vector<uint8_t> out;
        return RenderDrawing(filter_, bytes, options, out).Ok();
    }

    std::vector<uint8_t> Make(const std::string &source) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(MakeDrawing(source, "h.src", false, bytes, error)) << error;
        return bytes;
    }

    Filter filter_;
};

TEST_F(Hostile, DamagedExamplesAreReadAndRendered) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        std::string original = ReadFile(Example(name));
        ASSERT_FALSE(original.empty());
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes(original.begin(), original.end());
            switch (round % 4) {
            case 0: // scattered bytes changed
                for (int k = 0; k < 8; ++k) {
                    bytes[9 + next() % (bytes.size() - 9)] = static_cast<uint8_t>(next());
                }
                break;
            case 1: // cut short
                bytes.resize(9 + next() % (bytes.size() - 9));
                break;
            case 2: // a record length made huge with the escape
                bytes[9 + next() % (bytes.size() - 9)] = 0xFF;
                break;
            default: // run-length version byte over plain bodies
                bytes[2] = 2;
                bytes[9 + next() % (bytes.size() - 9)] = 0xFF;
                break;
            }
            Exercise(bytes);
        }
    }
}

TEST_F(Hostile, ExtremeGeometryStillRenders) {
    const std::string sources[] = {
        // An empty and an inverted extent.
        "extent 0 0 0 0\nrectangle corner1=0,0 corner2=10,10 fill=solid\nend\n",
        "extent 100 100 -200 -50\nellipse corner1=-100,0 corner2=100,50 fill=cross\nend\n",
        // The corners of the coordinate range, with pens and hatches over them.
        "extent -32768 -32768 -1 -1\n"
        "rectangle corner1=-32768,-32768 corner2=32767,32767 fill=diagonal-cross pen-width=32767\n"
        "pie corner1=0,0 corner2=0,0 start=0,0 end=0,0 fill=solid\n"
        "arc corner1=-32768,0 corner2=32767,1 start=5,5 end=5,5 line=dot pen-width=1\n"
        "rounded-rectangle corner1=10,10 corner2=0,0 limit=-5 fill=solid\nend\n",
        // Scales from 1/32767 up to 65535/1 in nested groups, then a turn by 3276.7 degrees.
        "group kind=20 members=1 box=0,0,1,1 resize=32767,32767 fill=hollow\n"
        "group kind=28 members=1 box=0,0,32767,32767 resize=-32766,-32766 fill=hollow\n"
        "rectangle corner1=0,0 corner2=1,1 resize=-2,-2 angle=32767 rotate-shift=1,1 "
        "fill=vertical\nend\n",
        // Groups nested past the filter's stack, and spans never closed.
        "group members=1 box=0,0,1,1\ngroup members=1 box=0,0,1,1\ngroup members=1\n"
        "group members=1\ngroup members=1\ngroup members=1\ngroup members=1\ngroup members=1\n"
        "group members=1\ngroup members=1\ngroup members=1\ngroup members=1\ngroup members=1\n"
        "group members=1\ngroup members=1\ngroup members=1\ngroup members=1\ngroup members=1\n"
        "group members=1\ngroup members=1\ngroup members=1\ngroup members=1\ngroup members=1\n"
        "group members=1\ngroup members=1\ngroup members=1\ngroup members=1\ngroup members=1\n"
        "span objects=0\nspan objects=9\nline from=0,0 to=9,9\nend\n",
        // Text: huge and zero heights, a long string, control bytes, an empty face.
        "font id=1 height=32767 face=\"\"\n"
        "text font=1 height=32767 at=0,0 string=\"big\" length=-5\n"
        "text font=1 height=0 at=0,0 angle=-32768 string=\"\\x01\\x02\\x7f\\xff\" length=999\n"
        "text font=9 height=-32768 at=100,100 align=255 string=\"" +
            std::string(500, 'W') +
            "\"\n"
            "end\n",
        // Point lists: a polygon of one point, a curve of two, a smooth curve of 2000.
        "polygon fill=solid\npoints 5,5\ncurve\npoints 0,0 9,9\nclosed-smooth fill=cross\n"
        "points" +
            [] {
                std::string s;
                for (int i = 0; i < 2000; ++i) {
                    // Appended piece by piece (g++ 12's false -Wrestrict on " " + temporary).
                    s += ' ';
                    s += std::to_string(i * 16 - 16000);
                    s += ',';
                    s += std::to_string((i * 7919) % 4000);
                }
                return s;
            }() +
            "\nend\n",
        // No end record, and the drawing stops inside a point record.
        "polyline\npoints 0,0 10,10 20,0\nrectangle corner1=0,0 corner2=5,5\n",
    };
    for (const std::string &source : sources) {
        std::vector<uint8_t> bytes = Make(source);
        EXPECT_TRUE(Exercise(bytes)) << source.substr(0, 60);
        bytes.resize(bytes.size() - 3);
        Exercise(bytes);
    }
}

// Items the filter would never send, straight into the renderer.
TEST(HostileItems, UnmatchedAndShortItemsAreTolerated) {
    uint8_t page[20] = {};
    cairo_surface_t *made = nullptr;
    Renderer renderer([](int, int) { return 1.0; },
                      [&](const Page &p, std::string &) {
                          made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
                          return made;
                      });
    VwDrawingHeader header{20, 0, 0, 100, 100, 480, 480, 1, 0xFFFFFF};
    renderer.DrawingHeader(header);
    ASSERT_NE(made, nullptr);
    std::vector<uint8_t> big(600, 0x7F);
    // Ends with nothing open, chunks with no list, short payloads of every kind.
    renderer.Item(false, VW_ITEM_GROUP_END, 0, nullptr);
    renderer.Item(false, VW_ITEM_SPAN_END, 0, nullptr);
    renderer.Item(false, VW_ITEM_POINTS, 8, page);
    renderer.Item(false, VW_ITEM_POINTS_END, 0, nullptr);
    for (uint16_t code : {0x100, 0x101, 0x102, 0x106, 0x109, 0x300, 0x301, 0x303, 0x305, 0x306,
                          0x307, 0x309, 0x30a, 0x30e, 0x310, 0x312, 0x313, 0x31f, 0x3ff}) {
        for (uint16_t size : {0, 1, 3, 7}) {
            renderer.Item(code < 0x300, code, size, page);
        }
        renderer.Item(code < 0x300, code, static_cast<uint16_t>(big.size()), big.data());
    }
    // A transform list claiming more entries than arrived, and zero scale extents.
    uint8_t list[2 + 32] = {};
    list[0] = 5;
    list[2] = TransformScaleX | TransformScaleY; // new 0, old 0: skipped
    renderer.Item(true, VW_ITEM_TRANSFORMS, sizeof list, list);
    uint8_t rect[8] = {0, 0, 0, 0, 50, 0, 50, 0};
    renderer.Item(false, VW_ITEM_SHAPE2_10, sizeof rect, rect);
    // A list begun twice and never ended is drawn at the end.
    uint8_t begin[4] = {2, 0, 3, 0};
    renderer.Item(false, VW_ITEM_POINTS_BEGIN, 4, begin);
    renderer.Item(false, VW_ITEM_POINTS_BEGIN, 4, begin);
    renderer.Item(false, VW_ITEM_POINTS, 8, rect);
    renderer.Finish();
    EXPECT_EQ(cairo_surface_status(renderer.Surface()), CAIRO_STATUS_SUCCESS);
}

// A source whose reads fail past a point, as a disk with a bad block would.
class FailingSource final : public DrawingSource {
  public:
    FailingSource(const std::vector<uint8_t> &bytes, uint64_t goodBytes)
        : bytes_(bytes), good_(goodBytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        if (offset + count > good_) {
            return -1;
        }
        return MemorySource(bytes_).ReadAt(offset, dest, count);
    }
    std::string Failure() const override { return "Input/output error"; }

  private:
    const std::vector<uint8_t> &bytes_;
    uint64_t good_;
};

// A sink that runs out of memory at its nth item.
class ExhaustedSink final : public ItemSink {
  public:
    explicit ExhaustedSink(int n) : left_(n) {}
    void Item(bool, uint16_t, uint16_t, const uint8_t *) override {
        ++items;
        if (--left_ == 0) {
            throw std::bad_alloc();
        }
    }
    int items = 0;

  private:
    int left_;
};

TEST_F(Hostile, AFailedReadOrAFailedSinkEndsTheReadWithItsReason) {
    std::vector<uint8_t> bytes = Make("extent 0 0 480 480\n"
                                      "rectangle corner1=0,0 corner2=9,9\n"
                                      "rectangle corner1=0,0 corner2=9,9\n"
                                      "end\n");
    for (uint64_t good : {uint64_t{0}, uint64_t{20}, uint64_t{60}}) {
        FailingSource source(bytes, good);
        ItemSink sink;
        ReadResult result = ReadDrawing(filter_, source, sink);
        EXPECT_EQ(result.status, ReadStatus::Failed) << good;
        EXPECT_EQ(result.error, "cannot read: Input/output error") << good;
    }
    // No exception crosses the filter: the read stops, the instance is freed (a leak would
    // show under the sanitizers), and the sink is not called again.
    ExhaustedSink sink(2);
    ReadResult result = ReadDrawing(filter_, bytes, sink);
    EXPECT_EQ(result.status, ReadStatus::Failed);
    EXPECT_EQ(result.error, "out of memory");
    EXPECT_EQ(sink.items, 2);
    // An empty source never reaches the filter.
    ItemSink quiet;
    result = ReadDrawing(filter_, std::vector<uint8_t>{}, quiet);
    EXPECT_EQ(result.status, ReadStatus::NotADrawing);
    EXPECT_EQ(result.error, "empty file");
}

// The items of each read call, by their codes.
class CallsSink : public ItemSink {
  public:
    void ReadCall(int) override { calls.emplace_back(); }
    void Item(bool, uint16_t code, uint16_t, const uint8_t *) override {
        calls.back().push_back(code);
    }
    std::vector<std::vector<uint16_t>> calls;
};

TEST_F(Hostile, ASessionSteppedByHandKeepsToItsState) {
    std::vector<uint8_t> bytes = Make("extent 0 0 480 480\n"
                                      "rectangle corner1=0,0 corner2=9,9\n"
                                      "ellipse corner1=0,0 corner2=9,9\n"
                                      "line from=0,0 to=9,9\n"
                                      "end\n");
    MemorySource source(bytes);
    CallsSink sink;
    HostSession session(filter_, source, sink);
    std::string error;
    EXPECT_FALSE(session.ReadCall(0)); // not open yet
    EXPECT_FALSE(session.Restore({0, std::vector<uint8_t>(filter_.table.saveDataSize)}));
    ASSERT_EQ(session.Open(error), ReadStatus::Ok) << error;
    EXPECT_EQ(session.Open(error), ReadStatus::Failed);
    EXPECT_EQ(error, "the drawing is open already");

    ASSERT_TRUE(session.ReadCall(1));
    SavedPosition saved = session.Save();
    EXPECT_EQ(saved.state.size(), filter_.table.saveDataSize);
    EXPECT_EQ(saved.position, session.Tell());
    while (session.ReadCall(1)) {
    }
    EXPECT_TRUE(session.Ended());
    const int calls = session.Calls();
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(session.ReadCall(1)); // ended: the filter is not called again
    EXPECT_EQ(session.Calls(), calls);

    // Back to the saved place: the same calls again, from the one after the save.
    EXPECT_FALSE(session.Restore({saved.position, std::vector<uint8_t>(3)}));
    ASSERT_TRUE(session.Restore(saved));
    EXPECT_FALSE(session.Ended());
    while (session.ReadCall(1)) {
    }
    ASSERT_EQ(sink.calls.size(), static_cast<size_t>(2 * calls - 1));
    for (int i = 1; i < calls; ++i) {
        EXPECT_EQ(sink.calls[static_cast<size_t>(calls - 1 + i)],
                  sink.calls[static_cast<size_t>(i)])
            << i;
    }
    EXPECT_EQ(session.Status(), ReadStatus::Ok);

    session.Close();
    EXPECT_FALSE(session.ReadCall(0));
    EXPECT_EQ(session.Tell(), 0u);
    EXPECT_TRUE(session.Save().state.empty());
}

TEST_F(Hostile, AnInputIsJudgedByItsFirstTwoBytes) {
    const std::string kLeading =
        "not a drawing: it does not start with a drawing's leading bytes (01 FF)";
    const struct {
        std::string first;
        ReadStatus status;
        std::string error;
    } cases[] = {
        {"", ReadStatus::NotADrawing, "empty file"},
        {"\x01", ReadStatus::NotADrawing, kLeading},
        {"\xff\x01", ReadStatus::NotADrawing, kLeading},
        {"\x01\xfe", ReadStatus::NotADrawing, kLeading},
        {"\x01\xff", ReadStatus::Ok, ""},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(CheckLeadingBytes(reinterpret_cast<const uint8_t *>(c.first.data()),
                                    c.first.size(), error),
                  c.status)
            << c.error;
        EXPECT_EQ(error, c.error);
        // The filter's open says the same of a file that starts so.
        std::vector<uint8_t> bytes(c.first.begin(), c.first.end());
        bytes.resize(c.first.empty() ? 0 : 64, 0);
        MemorySource source(bytes);
        ItemSink quiet;
        HostSession session(filter_, source, quiet);
        std::string opened;
        if (c.status != ReadStatus::Ok) {
            EXPECT_EQ(session.Open(opened), c.status);
            EXPECT_EQ(opened, c.error);
            EXPECT_FALSE(session.ReadCall(0));
        }
    }
}

} // namespace
