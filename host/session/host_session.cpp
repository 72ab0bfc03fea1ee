// host_session.cpp: the host file object over a drawing source, and the session that steps the
// filter through its calls.
#include "host/session/host_session.h"

#include "host/session/damage.h"
#include "host/session/user_keys.h"
#include "record_types.h"

#include <cstring>
#include <exception>
#include <new>

namespace drawview {

namespace {

// The file object the filter reads through: its row first (the filter is handed the row's
// address), the source behind it, the position of the next read.
struct SourceFile {
    VwHostFile row;
    DrawingSource *source;
    uint32_t position;
    bool failed;     // a read failed: the drawing cannot be trusted past it
    EndWatch *watch; // sees every read and seek (damage.h)
};

int32_t VW_CDECL FileRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    auto *self = reinterpret_cast<SourceFile *>(file);
    self->watch->Reading(self->position);
    count = self->watch->Limit(self->position, count);
    int64_t n = self->source->ReadAt(self->position, dest, count);
    if (n < 0) {
        self->failed = true;
        *delivered = 0;
        return 1;
    }
    self->position += static_cast<uint32_t>(n);
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

int32_t VW_CDECL FileSeek(VwHostFile *file, uint16_t whence, int32_t offset) {
    auto *self = reinterpret_cast<SourceFile *>(file);
    int64_t base = whence == 2 ? static_cast<int64_t>(self->source->Size()) : 0;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) {
        return 1;
    }
    self->position = static_cast<uint32_t>(target);
    self->watch->Seeked(self->position);
    return 0;
}

int32_t VW_CDECL FileTell(VwHostFile *file, uint32_t *position) {
    *position = reinterpret_cast<SourceFile *>(file)->position;
    return 0;
}

} // namespace

// One open document: the context behind the user value that every routine call brings.
struct HostSession::State {
    const Filter &filter;
    ItemSink &sink;
    SourceFile file{};
    uint32_t key = 0;
    VwInstance *instance = nullptr;
    VwInputStream *stream = nullptr;
    bool opened = false;
    bool drawingEnded = false;
    int calls = 0;
    int stopEvery = 0;
    int objectsThisCall = 0;
    // The framing, walked before the filter reads, and what the file object and the item
    // routines see of the drawing's end and its items.
    FramingWalk walk;
    EndWatch watch;
    ItemSizeCheck sizes;
    bool dropFiller = false;
    int fillerItems = 0;
    // The sink failed (out of memory, say). No exception may unwind through the filter's
    // frames, so the routines catch it, stop the read and leave the sink alone after it.
    std::string failure;

    State(const Filter &f, DrawingSource &source, ItemSink &s) : filter(f), sink(s) {
        file.row.read = FileRead;
        file.row.seek = FileSeek;
        file.row.tell = FileTell;
        file.source = &source;
        file.position = 0;
        file.failed = false;
        file.watch = &watch;
    }
    bool Healthy() const { return failure.empty() && !file.failed; }
};

namespace {

const char kNotADrawing[] =
    "not a drawing: it does not start with a drawing's leading bytes (01 FF)";

// Runs a call to the sink, unless an earlier one failed; catches what it throws.
template <typename Call> void Guarded(HostSession::State &s, Call call) {
    if (!s.failure.empty()) {
        return;
    }
    try {
        call();
    } catch (const std::bad_alloc &) {
        s.failure = "out of memory";
    } catch (const std::exception &e) {
        s.failure = e.what()[0] != 0 ? e.what() : "the host failed";
    } catch (...) {
        s.failure = "the host failed";
    }
}

UserKeys<HostSession::State> sessions;

HostSession::State *Find(uint32_t key) { return sessions.Find(key); }

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t user1, uint32_t) {
    HostSession::State *s = Find(user1);
    if (s == nullptr) {
        return 1;
    }
    int16_t answer = 0;
    if (kind == SoBreakDrawingEnd) {
        s->drawingEnded = true;
        answer = 1;
    } else if (kind == SoBreakObjectDone && s->stopEvery > 0) {
        if (++s->objectsThisCall % s->stopEvery == 0) {
            answer = 1;
        }
    }
    Guarded(*s, [&] { s->sink.Break(kind, info, answer); });
    return s->failure.empty() ? answer : int16_t{1};
}

void VW_CDECL OnSectionKind(uint16_t kind, uint32_t user1, uint32_t) {
    if (HostSession::State *s = Find(user1)) {
        Guarded(*s, [&] { s->sink.SectionKind(kind); });
    }
}

void VW_CDECL OnDrawingHeader(const void *header, uint32_t user1, uint32_t) {
    HostSession::State *s = Find(user1);
    if (s == nullptr || header == nullptr) {
        return;
    }
    VwDrawingHeader copy;
    std::memcpy(&copy, header, sizeof copy);
    Guarded(*s, [&] { s->sink.DrawingHeader(copy); });
}

// Notes an item for the verdict; false when it is filler that the sink is not to see.
bool Deliver(HostSession::State &s, uint16_t code, uint16_t size) {
    s.sizes.Note(code, size);
    if (s.watch.past) {
        ++s.fillerItems;
        return !s.dropFiller;
    }
    return true;
}

// Both item routines: state items (kState) and draw items go to the sink alike.
template <bool kState>
void VW_CDECL OnItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1, uint32_t) {
    HostSession::State *s = Find(user1);
    if (s != nullptr && Deliver(*s, code, payload == nullptr ? 0 : size)) {
        Guarded(*s, [&] {
            s->sink.Item(kState, code, payload == nullptr ? 0 : size,
                         static_cast<const uint8_t *>(payload));
        });
    }
}

} // namespace

ReadStatus CheckLeadingBytes(const uint8_t *first, size_t count, std::string &error) {
    if (count == 0) {
        error = "empty file";
        return ReadStatus::NotADrawing;
    }
    if (count < 2 || first[0] != kLeadingBytes[0] || first[1] != kLeadingBytes[1]) {
        error = kNotADrawing;
        return ReadStatus::NotADrawing;
    }
    return ReadStatus::Ok;
}

HostSession::HostSession(const Filter &filter, DrawingSource &source, ItemSink &sink)
    : state_(std::make_unique<State>(filter, source, sink)) {
    state_->key = sessions.Add(state_.get());
}

HostSession::~HostSession() {
    Close();
    sessions.Remove(state_->key);
}

void HostSession::Close() {
    State &s = *state_;
    const FilterTable &t = s.filter.table;
    if (s.instance != nullptr) {
        VwHostFile *back = nullptr;
        if (s.stream != nullptr) {
            t.localDown(s.stream, &back);
        }
        t.freeProc(s.instance);
    }
    s.instance = nullptr;
    s.stream = nullptr;
    s.opened = false;
}

ReadStatus HostSession::Open(std::string &error) {
    State &s = *state_;
    const FilterTable &t = s.filter.table;
    if (s.instance != nullptr) {
        error = "the drawing is open already";
        return ReadStatus::Failed;
    }
    if (s.file.source->Size() == 0) {
        error = "empty file";
        return ReadStatus::NotADrawing;
    }
    // The framing is walked before the filter reads, so that the file object knows where the
    // whole records end while the filter reads them.
    s.walk = WalkFraming(*s.file.source);
    s.watch = EndWatch{};
    s.watch.fence = s.walk.WholeRecordsEnd();
    // Allocated before the instance, so that nothing can throw while the filter holds one.
    std::vector<uint8_t> openInfo(64, 0);
    s.instance = t.allocProc();
    if (s.instance == nullptr) {
        error = "the filter could not allocate an instance";
        return ReadStatus::Failed;
    }
    t.localUp(&s.file.row, &s.stream, s.instance);
    if (s.stream == nullptr) {
        Close();
        error = "the filter could not allocate a stream";
        return ReadStatus::Failed;
    }
    t.setSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(OnBreak), s.instance);
    t.setSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(OnSectionKind), s.instance);
    t.setSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(OnDrawingHeader), s.instance);
    t.setSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnItem<true>), s.instance);
    t.setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnItem<false>), s.instance);
    t.setUser(s.key, 0, s.instance);

    int16_t opened = t.streamOpen(s.stream, VW_FILE_TYPE_ID, nullptr, openInfo.data(), s.instance);
    ReadStatus status = ReadStatus::Ok;
    if (opened == VW_OPEN_OK) {
        t.streamSection(s.stream, s.instance);
        s.watch.Arm(drawenc::kFirstRecordOffset);
    }
    // A read that failed under the open explains a refusal better than the refusal does.
    if (!s.Healthy()) {
        status = ReadStatus::Failed;
        error = Error();
    } else if (opened == VW_OPEN_NOT_A_DRAWING) {
        status = ReadStatus::NotADrawing;
        error = kNotADrawing;
    } else if (opened != VW_OPEN_OK) {
        status = ReadStatus::Failed;
        error = "the filter refused the file (open answered " + std::to_string(opened) + ")";
    }
    if (status != ReadStatus::Ok) {
        Close();
        return status;
    }
    s.opened = true;
    return ReadStatus::Ok;
}

bool HostSession::ReadCall(int stopEvery) {
    State &s = *state_;
    if (!s.opened || s.drawingEnded || !s.Healthy()) {
        return false;
    }
    ++s.calls;
    s.stopEvery = stopEvery;
    s.objectsThisCall = 0;
    Guarded(s, [&] { s.sink.ReadCall(s.calls); });
    s.filter.table.streamRead(s.stream, s.instance);
    return true;
}

void HostSession::DropFiller(bool drop) { state_->dropFiller = drop; }

std::string HostSession::Damage() const {
    return DamageVerdict(state_->walk, state_->watch, state_->sizes);
}

int HostSession::FillerItems() const { return state_->fillerItems; }

bool HostSession::Ended() const { return state_->drawingEnded; }
int HostSession::Calls() const { return state_->calls; }

long long HostSession::CallLimit() const {
    return static_cast<long long>(state_->file.source->Size()) * 2 + 16;
}

ReadStatus HostSession::Status() const {
    return state_->Healthy() ? ReadStatus::Ok : ReadStatus::Failed;
}

std::string HostSession::Error() const {
    const State &s = *state_;
    if (s.file.failed) {
        return "cannot read: " + s.file.source->Failure();
    }
    return s.failure;
}

uint32_t HostSession::Tell() {
    uint32_t position = 0;
    if (state_->opened) {
        state_->filter.table.streamTell(state_->stream, &position);
    }
    return position;
}

SavedPosition HostSession::Save() {
    State &s = *state_;
    SavedPosition saved;
    if (!s.opened) {
        return saved;
    }
    saved.state.assign(s.filter.table.saveDataSize, 0);
    s.filter.table.streamTell(s.stream, &saved.position);
    s.filter.table.getData(saved.state.data(), s.instance);
    Guarded(s, [&] { s.sink.Saved(s.calls, saved.position); });
    return saved;
}

bool HostSession::Restore(const SavedPosition &saved) {
    State &s = *state_;
    if (!s.opened || saved.state.size() != s.filter.table.saveDataSize) {
        return false;
    }
    s.filter.table.setData(saved.state.data(), s.instance);
    s.filter.table.streamSeek(s.stream, &saved.position);
    s.drawingEnded = false;
    Guarded(s, [&] { s.sink.Restored(saved.position); });
    return true;
}

ReadResult ReadDrawing(const Filter &filter, DrawingSource &source, ItemSink &sink,
                       const ReadOptions &options) {
    ReadResult result;
    HostSession session(filter, source, sink);
    session.DropFiller(options.dropFiller);
    result.status = session.Open(result.error);
    if (result.status != ReadStatus::Ok) {
        return result;
    }
    // A drawing ends with the break of kind 2; a file that never gets there is given up.
    const long long callLimit = session.CallLimit();
    SavedPosition saved;
    bool haveSaved = false;
    bool resumed = false;
    for (;;) {
        while (!session.Ended() && session.Status() == ReadStatus::Ok) {
            if (session.Calls() >= callLimit) {
                result.reachedEnd = false;
                break;
            }
            session.ReadCall(options.stopEvery);
            if (!haveSaved && options.resumeAfter > 0 && session.Calls() == options.resumeAfter) {
                saved = session.Save();
                haveSaved = true;
            }
        }
        if (!haveSaved || resumed || !result.reachedEnd || session.Status() != ReadStatus::Ok) {
            break;
        }
        resumed = true;
        session.Restore(saved);
    }
    result.calls = session.Calls();
    if (options.resumeAfter > 0 && !haveSaved) {
        result.status = ReadStatus::Failed;
        result.error = "the drawing ended in read call " + std::to_string(result.calls) +
                       ", before call " + std::to_string(options.resumeAfter);
    }
    session.Close();
    result.fillerItems = session.FillerItems();
    if (session.Status() != ReadStatus::Ok) {
        result.status = ReadStatus::Failed;
        result.error = session.Error();
    } else if (result.status == ReadStatus::Ok) {
        // A drawing read to its end is whole unless its framing, the reads past its end or
        // its items say otherwise; a damaged one keeps what was read, as the sink saw it.
        std::string damage = session.Damage();
        if (!damage.empty()) {
            result.status = ReadStatus::Damaged;
            result.error = std::move(damage);
        }
    }
    return result;
}

} // namespace drawview
