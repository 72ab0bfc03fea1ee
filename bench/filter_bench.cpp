// filter_bench.cpp: the filter's speed against the cost of reading (and decoding) the same
// bytes, its memory and its allocations. Run by scripts/bench.sh.
//
// Every figure is for one whole translation of one drawing held in memory: the filter is
// given a host file object over the bytes and a host whose routines only count the items and
// add up their payload sizes. Beside it, in the same run, the floors:
//   read floor:   the same bytes fetched through the same host file object in 512-byte
//                 refills and summed one byte at a time (a decrement, a comparison and a
//                 fetch per byte, as the filter's stream reads them);
//   decode floor: the same record bodies run-length decoded, one data byte at a time, into a
//                 sum, with the records framed as the filter frames them.
// A plain drawing is measured against the read floor, a run-length one against the decode
// floor; the table gives filter time / floor time. Its figures come from interleaved rounds:
// each round times every drawing's filter run and floor run back to back, the ratio of a round
// is taken from those two, and the table shows the median of the rounds, so that a machine
// whose speed drifts during the run moves filter and floor alike.
#include "bench_host.h"
#include "delivery_floor.h"
#include "drawings.h"

#include <drawfilter/drawfilter.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- The filter's allocations: calloc and free are wrapped at link time ----------------------

namespace {
struct AllocationCounter {
    bool armed = false;
    int64_t allocations = 0;
    int64_t live = 0;
    int64_t peak = 0;
};
AllocationCounter gCounter;
} // namespace

extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void __real_free(void *memory);

extern "C" void *__wrap_calloc(size_t count, size_t size) {
    void *memory = __real_calloc(count, size);
    if (gCounter.armed && memory != nullptr) {
        ++gCounter.allocations;
        gCounter.live += static_cast<int64_t>(malloc_usable_size(memory));
        gCounter.peak = std::max(gCounter.peak, gCounter.live);
    }
    return memory;
}

extern "C" void __wrap_free(void *memory) {
    if (gCounter.armed && memory != nullptr) {
        gCounter.live -= static_cast<int64_t>(malloc_usable_size(memory));
    }
    __real_free(memory);
}

namespace {

using benchhost::BenchFile;
using benchhost::Delivered;
using benchhost::FloorReader;
using benchhost::gCounts;
using benchhost::SetCountingRoutines;

// Allocations made between the end of VwStreamOpen and the end of the last VwStreamRead.
int64_t gAllocationsWhileReading = 0;

// One whole translation, as a host that reads a drawing to its end in one call does it.
void Translate(const std::vector<uint8_t> &bytes) {
    BenchFile file(bytes);
    VwInstance *instance = VwAllocProc();
    VwInputStream *stream = nullptr;
    VwLocalUp(&file.row, &stream, instance);
    SetCountingRoutines(instance);
    VwOpenInfo info{};
    if (VwStreamOpen(stream, VW_FILE_TYPE_ID, nullptr, &info, instance) == 0) {
        const int64_t before = gCounter.allocations;
        VwStreamSection(stream, instance);
        const uint64_t ends = gCounts.breaks;
        VwStreamRead(stream, instance);
        if (gCounts.breaks == ends) {
            std::fprintf(stderr, "the drawing did not end\n");
            std::abort();
        }
        gAllocationsWhileReading += gCounter.allocations - before;
    }
    VwHostFile *back = nullptr;
    VwLocalDown(stream, &back);
    VwFreeProc(instance);
}

// ---- The floors -----------------------------------------------------------------------------

FLOOR_CODE uint64_t ReadFloor(const std::vector<uint8_t> &bytes) {
    BenchFile file(bytes);
    FloorReader reader(file);
    uint64_t sum = 0;
    for (int32_t b; (b = reader.Byte()) >= 0;) {
        sum += static_cast<uint64_t>(b);
    }
    return sum;
}

FLOOR_CODE uint64_t DecodeFloor(const std::vector<uint8_t> &bytes) {
    BenchFile file(bytes);
    FloorReader reader(file);
    uint64_t sum = 0;
    uint32_t runCount = 0;
    uint32_t runByte = 0;
    for (int i = 0; i < 9; ++i) {
        reader.Byte();
    }
    for (;;) {
        int32_t length = reader.Byte();
        if (length == 255) {
            int32_t low = reader.Byte();
            length = low | (reader.Byte() << 8);
        }
        if (reader.Byte() < 0 || length < 0) {
            return sum;
        }
        for (int32_t i = 0; i < length; ++i) {
            if (runCount != 0) {
                --runCount;
            } else {
                runByte = static_cast<uint8_t>(reader.Byte());
                if (runByte == 0xFF) {
                    runCount = static_cast<uint16_t>(reader.Byte() - 1);
                    runByte = static_cast<uint8_t>(reader.Byte());
                }
            }
            sum += runByte;
        }
    }
}

// ---- The drawings ---------------------------------------------------------------------------

constexpr size_t kMB = 1000 * 1000;
constexpr size_t kFamilySize = 32 * kMB;

struct Case {
    std::string name;
    benchdraw::Authored drawing;
    bool runLength;
    size_t runCodes; // in the record bodies
};

std::vector<std::unique_ptr<Case>> &Cases() {
    static std::vector<std::unique_ptr<Case>> cases;
    return cases;
}

const Case &AddCase(std::string name, benchdraw::Family family, benchdraw::Coding coding,
                    size_t size) {
    benchdraw::Authored drawing = benchdraw::Author(family, coding, size);
    const size_t runCodes = drawing.runCodes;
    auto c = std::make_unique<Case>(
        Case{std::move(name), std::move(drawing), coding != benchdraw::Coding::Plain, runCodes});
    Cases().push_back(std::move(c));
    return *Cases().back();
}

void SetRates(benchmark::State &state, const Case &c) {
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(c.drawing.decodedBytes) * state.iterations());
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(c.drawing.records) * iterations, benchmark::Counter::kIsRate);
    state.counters["fileMB"] = static_cast<double>(c.drawing.bytes.size()) / kMB;
}

void FilterBench(benchmark::State &state, const Case *c) {
    gCounts = {};
    for (auto _ : state) {
        Translate(c->drawing.bytes);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(gCounts.items) / iterations;
    state.counters["payloadMB"] = static_cast<double>(gCounts.payloadBytes) / iterations / kMB;
    SetRates(state, *c);
}

void ReadFloorBench(benchmark::State &state, const Case *c) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadFloor(c->drawing.bytes));
    }
    SetRates(state, *c);
}

void DecodeFloorBench(benchmark::State &state, const Case *c) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeFloor(c->drawing.bytes));
    }
    SetRates(state, *c);
}

// ---- Memory: a whole translation of a small and of a large drawing ---------------------------

struct MemoryFigure {
    std::string name;
    size_t fileBytes;
    int64_t allocations;
    int64_t peakBytes;
    int64_t allocationsWhileReading;
};

MemoryFigure MeasureMemory(const Case &c) {
    gCounter = {};
    gAllocationsWhileReading = 0;
    gCounter.armed = true;
    Translate(c.drawing.bytes);
    gCounter.armed = false;
    return {c.name, c.drawing.bytes.size(), gCounter.allocations, gCounter.peak,
            gAllocationsWhileReading};
}

// ---- Interleaved rounds: the figures of the ratio table ---------------------------------------

// The CPU time of this thread: time the scheduler gives to other work on the core, which on a
// shared machine comes in bursts, does not count.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per call of fn, timed over as many calls as fill minSeconds (at least one).
template <typename Fn> double SecondsPerCall(Fn fn, double minSeconds) {
    int calls = 0;
    const double start = ThreadSeconds();
    double elapsed = 0;
    do {
        fn();
        ++calls;
        elapsed = ThreadSeconds() - start;
    } while (elapsed < minSeconds);
    return elapsed / calls;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One drawing's times over the rounds; the ratio of each round is taken from the filter and
// floor timings that ran next to each other in it.
struct Rounds {
    std::vector<double> filter, floor, ratio;
};

double FloorOnce(const Case &c) {
    return static_cast<double>(c.runLength ? DecodeFloor(c.drawing.bytes)
                                           : ReadFloor(c.drawing.bytes));
}

// Every round times every drawing: the filter and its floor back to back, three times in
// turn (which one goes first changes from round to round), and keeps the best time of each,
// so that a burst of other work slows neither alone.
std::vector<Rounds> RunRounds(const std::vector<const Case *> &families,
                              const std::vector<const Case *> &scaling, int rounds) {
    constexpr double kMinSeconds = 0.05;
    constexpr int kTurns = 3;
    std::vector<Rounds> out(families.size() + scaling.size());
    volatile double sink = 0;
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        for (size_t i = 0; i < families.size(); ++i) {
            const Case &c = *families[i];
            auto filter = [&] {
                return SecondsPerCall([&] { Translate(c.drawing.bytes); }, kMinSeconds);
            };
            auto floor = [&] {
                return SecondsPerCall([&] { sink = sink + FloorOnce(c); }, kMinSeconds);
            };
            double f = 1e30, g = 1e30;
            for (int turn = 0; turn < kTurns; ++turn) {
                if ((round + turn) % 2 == 0) {
                    f = std::min(f, filter());
                    g = std::min(g, floor());
                } else {
                    g = std::min(g, floor());
                    f = std::min(f, filter());
                }
            }
            out[i].filter.push_back(f);
            out[i].floor.push_back(g);
            out[i].ratio.push_back(f / g);
        }
        for (size_t i = 0; i < scaling.size(); ++i) {
            const Case &c = *scaling[i];
            double f = 1e30;
            for (int turn = 0; turn < kTurns; ++turn) {
                f = std::min(f, SecondsPerCall([&] { Translate(c.drawing.bytes); }, kMinSeconds));
            }
            out[families.size() + i].filter.push_back(f);
        }
    }
    return out;
}

// The delivery floor beside the read floor and the filter, for each plain drawing, in
// interleaved rounds as the table's: the medians of each round's ratios to the read floor.
void RunDelivery(const std::vector<const Case *> &families, int rounds) {
    constexpr double kMinSeconds = 0.05;
    std::printf("\n%-18s %10s %9s %10s %10s %10s\n", "drawing", "records", "items/rec", "delivery",
                "filter", "filter-delivery");
    for (const Case *c : families) {
        if (c->runLength) {
            continue;
        }
        const std::vector<Delivered> delivered = benchhost::RecordDelivery(c->drawing);
        uint64_t items = 0;
        for (const Delivered &d : delivered) {
            items += d.items;
        }
        volatile uint64_t sink = 0;
        std::vector<double> delivery, filter;
        for (int round = 0; round < rounds; ++round) {
            double f = 1e30, d = 1e30, g = 1e30;
            for (int turn = 0; turn < 3; ++turn) {
                g = std::min(g, SecondsPerCall([&] { sink = sink + ReadFloor(c->drawing.bytes); },
                                               kMinSeconds));
                d = std::min(d, SecondsPerCall(
                                    [&] {
                                        sink = sink + benchhost::DeliveryFloor(c->drawing.bytes,
                                                                               delivered);
                                    },
                                    kMinSeconds));
                f = std::min(f, SecondsPerCall([&] { Translate(c->drawing.bytes); }, kMinSeconds));
            }
            delivery.push_back(d / g);
            filter.push_back(f / g);
        }
        const double dm = Median(delivery);
        const double fm = Median(filter);
        std::printf("%-18s %10zu %9.2f %9.2fx %9.2fx %9.2fx\n", c->name.c_str(), delivered.size(),
                    static_cast<double>(items) / static_cast<double>(delivered.size()), dm, fm,
                    fm - dm);
    }
    std::printf("(each a ratio to the read floor of the same drawing, medians of %d rounds)\n",
                rounds);
}

double MBps(const Case &c, double seconds) {
    return static_cast<double>(c.drawing.decodedBytes) / kMB / seconds;
}

void PrintRounds(const std::vector<const Case *> &families,
                 const std::vector<const Case *> &scaling, const std::vector<Rounds> &rounds,
                 const std::vector<MemoryFigure> &memory) {
    const size_t count = rounds.empty() ? 0 : rounds[0].filter.size();
    std::printf("\n%zu interleaved rounds; medians of the rounds\n", count);
    std::printf("\n%-16s %9s %7s %8s %8s %12s %12s %12s %8s %15s\n", "drawing", "decodedMB",
                "fileMB", "codes/KB", "/file KB", "filter MB/s", "records/s", "floor MB/s", "ratio",
                "ratio min..max");
    for (size_t i = 0; i < families.size(); ++i) {
        const Case &c = *families[i];
        const Rounds &r = rounds[i];
        const double filter = Median(r.filter);
        const auto [lo, hi] = std::minmax_element(r.ratio.begin(), r.ratio.end());
        const auto codes = static_cast<double>(c.runCodes) * 1000.0;
        std::printf("%-16s %9.1f %7.1f %8.1f %8.1f %12.1f %12.3g %12.1f %7.2fx %7.2f..%.2f\n",
                    c.name.c_str(), static_cast<double>(c.drawing.decodedBytes) / kMB,
                    static_cast<double>(c.drawing.bytes.size()) / kMB,
                    codes / static_cast<double>(c.drawing.decodedBytes),
                    codes / static_cast<double>(c.drawing.bytes.size()), MBps(c, filter),
                    static_cast<double>(c.drawing.records) / filter, MBps(c, Median(r.floor)),
                    Median(r.ratio), *lo, *hi);
    }
    std::printf("(floor: read floor for plain drawings, decode floor for run-length ones; "
                "codes/KB: run codes per 1,000 decoded bytes, /file KB: per 1,000 bytes of the "
                "file)\n");

    std::printf("\n%-16s %10s %12s %14s\n", "scaling", "decodedMB", "seconds", "seconds per MB");
    for (size_t i = 0; i < scaling.size(); ++i) {
        const Case &c = *scaling[i];
        const double filter = Median(rounds[families.size() + i].filter);
        const double mb = static_cast<double>(c.drawing.decodedBytes) / kMB;
        std::printf("%-16s %10.1f %12.4f %14.6f\n", c.name.c_str(), mb, filter, filter / mb);
    }

    std::printf("\n%-16s %10s %12s %12s %18s\n", "memory", "fileMB", "allocations", "peak bytes",
                "allocs while read");
    for (const MemoryFigure &m : memory) {
        std::printf("%-16s %10.1f %12" PRId64 " %12" PRId64 " %18" PRId64 "\n", m.name.c_str(),
                    static_cast<double>(m.fileBytes) / kMB, m.allocations, m.peakBytes,
                    m.allocationsWhileReading);
    }
}

void Register(const std::vector<const Case *> &families, const std::vector<const Case *> &scaling) {
    for (const Case *c : families) {
        benchmark::RegisterBenchmark(("filter/" + c->name).c_str(), FilterBench, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("read_floor/" + c->name).c_str(), ReadFloorBench, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (c->runLength) {
            benchmark::RegisterBenchmark(("decode_floor/" + c->name).c_str(), DecodeFloorBench, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const Case *c : scaling) {
        benchmark::RegisterBenchmark(("filter/" + c->name).c_str(), FilterBench, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

// filter_bench [--rounds=N] [--only=TEXT] [--variants] [--size=MB] [--once] [--delivery]: the
// ratio table from N interleaved rounds (default 7, at least 5), of the drawings whose name
// holds TEXT. With --variants, the drawings of the other forms an encoder may write (the
// variant families of drawings.h) instead of the table's, and no scaling; with --size, family
// drawings of MB decoded megabytes instead of 32 (a small one keeps a run under valgrind
// short); with --once, one translation of each drawing and nothing timed, for a count of the
// filter's own work under valgrind (callgrind --toggle-collect=VwStreamRead); with
// --delivery, for each plain drawing the delivery floor and the filter against the read floor,
// instead of the table. With Google Benchmark arguments (--benchmark_...) instead: its own
// runs of single benchmarks, and no table.
int main(int argc, char **argv) {
    int rounds = 7;
    std::string only;
    bool google = false;
    bool variants = false;
    bool once = false;
    bool delivery = false;
    size_t familySize = kFamilySize;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(5, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--only=", 0) == 0) {
            only = arg.substr(7);
        } else if (arg.rfind("--size=", 0) == 0) {
            familySize = std::max<size_t>(1, std::strtoul(arg.c_str() + 7, nullptr, 10)) * kMB;
        } else if (arg == "--variants") {
            variants = true;
        } else if (arg == "--once") {
            once = true;
        } else if (arg == "--delivery") {
            delivery = true;
        } else if (arg.rfind("--benchmark_", 0) == 0) {
            google = true;
        } else {
            std::fprintf(stderr, "filter_bench: unknown argument %s\n", arg.c_str());
            return 1;
        }
    }

    using benchdraw::Coding;
    using benchdraw::Family;
    std::vector<const Case *> families;
    std::vector<Family> table = {
        Family::Shapes, Family::Points,    Family::Text,    Family::Groups,   Family::XShapes,
        Family::Mixed,  Family::ShapesMix, Family::TextMix, Family::MixedMix, Family::PointsMix};
    if (variants) {
        table = {Family::ShapesTransformed, Family::ShapesVersion1, Family::ShapesTrailing,
                 Family::ShapesEscaped,     Family::ShapesSkipped,  Family::TextShort,
                 Family::TextStrings,       Family::PointsShort};
    }
    for (Family family : table) {
        for (Coding coding : {Coding::Plain, Coding::RunLength, Coding::Dense}) {
            std::string name = std::string(benchdraw::NameOf(family)) + "/" +
                               std::string(benchdraw::NameOf(coding));
            if (name.find(only) != std::string::npos) {
                families.push_back(&AddCase(name, family, coding, familySize));
            }
        }
    }
    std::vector<const Case *> scaling;
    for (size_t mb : {1, 10, 100}) {
        std::string name = "scale/" + std::to_string(mb) + "MB";
        if (!variants && name.find(only) != std::string::npos) {
            scaling.push_back(&AddCase(name, Family::Shapes, Coding::Plain, mb * kMB));
        }
    }

    if (once) {
        for (const Case *c : families) {
            Translate(c->drawing.bytes);
            std::printf("%s: %zu records\n", c->name.c_str(), c->drawing.records);
        }
        return 0;
    }
    if (delivery) {
        RunDelivery(families, rounds);
        return 0;
    }
    if (google) {
        benchmark::Initialize(&argc, argv);
        Register(families, scaling);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    std::vector<MemoryFigure> memory;
    for (const Case *c : scaling) {
        if (c->name != "scale/10MB") {
            memory.push_back(MeasureMemory(*c));
        }
    }
    PrintRounds(families, scaling, RunRounds(families, scaling, rounds), memory);
    return 0;
}
