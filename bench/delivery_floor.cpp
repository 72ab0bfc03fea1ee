// delivery_floor.cpp: the delivery floor. The items a translation delivers are the product,
// and each goes to the host through its routine; the records come in an order no reader can
// foresee. So whatever a filter does to build its items, it must at least fetch the bytes
// through the host file object, frame each record, choose among the item sequences the records
// deliver, call the host once for every item and break, and pass over the body. The delivery
// floor does only that, for the items and breaks the filter delivered for each record
// (recorded from one translation): no field is read and no payload built. It frames without a
// branch on the escape, chooses by one indirect call on the record's count of items and breaks
// (fewer choices than the record's kind gives), and makes the calls straight through the
// host's routines. Its ratio to the read floor is what delivering the items costs before any
// field is read.
#include "delivery_floor.h"

#include "bench_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace benchhost {

namespace {

struct DeliveryRecorder {
    VwInputStream *stream = nullptr;
    std::vector<uint32_t> tells;  // the stream's position at each item or break
    std::vector<uint8_t> isBreak; // per entry of tells
    bool ended = false;           // the drawing's end was delivered
};
DeliveryRecorder *gRecorder = nullptr;

void Record(bool isBreak) {
    uint32_t position = 0;
    VwStreamTell(gRecorder->stream, &position);
    gRecorder->tells.push_back(position);
    gRecorder->isBreak.push_back(isBreak ? 1 : 0);
}
int16_t VW_CDECL RecordBreak(uint16_t kind, uint32_t, uint32_t, uint32_t) {
    Record(true);
    gRecorder->ended = gRecorder->ended || kind == SoBreakDrawingEnd;
    return kind == SoBreakDrawingEnd ? 1 : 0;
}
void VW_CDECL RecordItem(uint16_t, uint16_t, const void *, uint32_t, uint32_t) { Record(false); }

constexpr uint32_t kFileHeaderBytes = 9;

// The host's routines as a filter holds them.
struct DeliveryHost {
    SoRtnDrawItemFn item;
    SoRtnBreakFn brk;
};

// A record's items and breaks, each call straight through the host's routine. Compiled for each
// count up to kDeliverUnrolled, so that only the choice among them is left to predict.
[[gnu::always_inline]] inline int16_t DeliverCalls(const DeliveryHost &host, int items,
                                                   int breaks) {
    static uint8_t payload[64];
    for (int i = 0; i < items; ++i) {
        host.item(static_cast<uint16_t>(i), 16, payload, 0, 0);
    }
    int16_t stop = 0;
    for (int i = 0; i < breaks; ++i) {
        stop = static_cast<int16_t>(stop | host.brk(SoBreakObjectDone, 0, 0, 0));
    }
    return stop;
}
template <int Items, int Breaks> [[gnu::noinline]] int16_t Deliver(const DeliveryHost &host) {
    return DeliverCalls(host, Items, Breaks);
}
[[gnu::noinline]] int16_t DeliverMany(const DeliveryHost &host, int items, int breaks) {
    return DeliverCalls(host, items, breaks);
}

constexpr int kDeliverUnrolled = 16;
using Deliverer = int16_t (*)(const DeliveryHost &);
template <size_t... I> constexpr auto DeliverersOf(std::index_sequence<I...>) {
    return std::array<Deliverer, sizeof...(I)>{
        &Deliver<static_cast<int>(I / 4), static_cast<int>(I % 4)>...};
}
constexpr auto kDeliverers = DeliverersOf(std::make_index_sequence<kDeliverUnrolled * 4>());

} // namespace

// The items and breaks of each record of a plain drawing, from one translation: an item or
// break belongs to the record whose bytes end at or after the position the stream told when it
// went out, and after the one before it ended (the next record's frame is not read before
// the item after the record's end has gone out).
std::vector<Delivered> RecordDelivery(const benchdraw::Authored &authored) {
    const std::vector<uint8_t> &bytes = authored.bytes;
    DeliveryRecorder recorder;
    gRecorder = &recorder;
    BenchFile file(bytes);
    VwInstance *instance = VwAllocProc();
    VwLocalUp(&file.row, &recorder.stream, instance);
    SetCountingRoutines(instance);
    VwOpenInfo info{};
    if (VwStreamOpen(recorder.stream, VW_FILE_TYPE_ID, nullptr, &info, instance) == 0) {
        VwStreamSection(recorder.stream, instance);
        VwSetSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&RecordBreak), instance);
        VwSetSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&RecordItem), instance);
        VwSetSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&RecordItem), instance);
        VwStreamRead(recorder.stream, instance);
    }
    VwHostFile *back = nullptr;
    VwLocalDown(recorder.stream, &back);
    VwFreeProc(instance);
    gRecorder = nullptr;
    // A translation that stopped short would leave the later records delivering nothing, and
    // the floor too low.
    if (!recorder.ended) {
        std::fprintf(stderr, "the drawing did not end\n");
        std::abort();
    }

    const std::vector<uint32_t> &ends = authored.recordEnds;
    std::vector<Delivered> delivered(ends.size(), Delivered{0, 0, 0, 0});
    for (size_t r = 0; r < ends.size(); ++r) {
        const uint32_t start = r == 0 ? kFileHeaderBytes : ends[r - 1];
        const uint16_t frame = bytes[start] == 255 ? 4 : 2;
        delivered[r].frame = frame;
        delivered[r].body = ends[r] - start - frame;
    }
    size_t record = 0;
    for (size_t i = 0; i < recorder.tells.size(); ++i) {
        while (record + 1 < ends.size() && recorder.tells[i] > ends[record]) {
            ++record;
        }
        Delivered &d = delivered[record];
        if (recorder.isBreak[i] != 0) {
            d.breaks = static_cast<uint8_t>(std::min(d.breaks + 1, 3));
        } else {
            d.items = static_cast<uint8_t>(std::min(d.items + 1, 255));
        }
    }
    return delivered;
}

FLOOR_CODE uint64_t DeliveryFloor(const std::vector<uint8_t> &bytes,
                                  const std::vector<Delivered> &delivered) {
    BenchFile file(bytes);
    FloorReader reader(file);
    const DeliveryHost host{&CountItem, &CountBreak};
    uint64_t sum = 0;
    for (uint32_t i = 0; i < kFileHeaderBytes; ++i) {
        reader.Byte();
    }
    for (const Delivered &d : delivered) {
        // The frame, read without a branch on the escape when the buffer holds all four of its
        // bytes; its type byte goes into the sum. The record's length is the one the filter
        // took (a short record's reader takes more than it declares).
        if (reader.left >= 4) {
            const uint8_t *p = reader.cursor;
            const bool escaped = p[0] == 255;
            sum += p[escaped ? 3 : 1];
            reader.cursor += escaped ? 4 : 2;
            reader.left -= escaped ? 4 : 2;
        } else {
            for (uint16_t i = 0; i < d.frame; ++i) {
                sum += static_cast<uint32_t>(reader.Byte());
            }
        }
        const int16_t stop = d.items < kDeliverUnrolled
                                 ? kDeliverers[static_cast<size_t>(d.items * 4 + d.breaks)](host)
                                 : DeliverMany(host, d.items, d.breaks);
        sum += static_cast<uint64_t>(stop);
        // The body passed over.
        int32_t length = static_cast<int32_t>(d.body);
        while (length > reader.left) {
            length -= reader.left + 1;
            if (reader.Refill() < 0) {
                return sum;
            }
        }
        reader.cursor += length;
        reader.left -= length;
    }
    return sum;
}

} // namespace benchhost
