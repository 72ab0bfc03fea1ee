// host_session.cpp: the host file object over a drawing source and the filter's call sequence.
#include "host/session/host_session.h"

#include "host/session/damage.h"
#include "host/session/user_keys.h"
#include "record_types.h"

#include <cstring>
#include <exception>
#include <new>

namespace drawview {

namespace {

int32_t VW_CDECL FileRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    auto *self = reinterpret_cast<SourceFile *>(file);
    if (self->watch != nullptr) {
        self->watch->Reading(self->position);
        count = self->watch->Limit(self->position, count);
    }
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
    if (self->watch != nullptr) {
        self->watch->Seeked(self->position);
    }
    return 0;
}

int32_t VW_CDECL FileTell(VwHostFile *file, uint32_t *position) {
    *position = reinterpret_cast<SourceFile *>(file)->position;
    return 0;
}

// One open document: the context behind the user value that every routine call brings.
struct Session {
    ItemSink *sink;
    int stopEvery;
    int objectsThisCall = 0;
    bool drawingEnded = false;
    const EndWatch *watch = nullptr;
    bool dropFiller = false;
    int fillerItems = 0;
    ItemSizeCheck sizes;
    // The sink failed (out of memory, say). No exception may unwind through the filter's
    // frames, so the routines catch it, stop the read and leave the sink alone after it.
    std::string failure;
};

// Runs a call to the sink, unless an earlier one failed; catches what it throws.
template <typename Call> void Guarded(Session &s, Call call) {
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

UserKeys<Session> sessions;

Session *Find(uint32_t key) { return sessions.Find(key); }

struct Registration {
    uint32_t key;
    explicit Registration(Session *session) : key(sessions.Add(session)) {}
    ~Registration() { sessions.Remove(key); }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;
};

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t user1, uint32_t) {
    Session *s = Find(user1);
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
    Guarded(*s, [&] { s->sink->Break(kind, info, answer); });
    return s->failure.empty() ? answer : int16_t{1};
}

void VW_CDECL OnSectionKind(uint16_t kind, uint32_t user1, uint32_t) {
    if (Session *s = Find(user1)) {
        Guarded(*s, [&] { s->sink->SectionKind(kind); });
    }
}

void VW_CDECL OnDrawingHeader(const void *header, uint32_t user1, uint32_t) {
    Session *s = Find(user1);
    if (s == nullptr || header == nullptr) {
        return;
    }
    VwDrawingHeader copy;
    std::memcpy(&copy, header, sizeof copy);
    Guarded(*s, [&] { s->sink->DrawingHeader(copy); });
}

// Notes an item for the verdict; false when it is filler that the sink is not to see.
bool Deliver(Session &s, uint16_t code, uint16_t size) {
    s.sizes.Note(code, size);
    if (s.watch != nullptr && s.watch->past) {
        ++s.fillerItems;
        return !s.dropFiller;
    }
    return true;
}

void VW_CDECL OnStateItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                          uint32_t) {
    Session *s = Find(user1);
    if (s != nullptr && Deliver(*s, code, payload == nullptr ? 0 : size)) {
        Guarded(*s, [&] {
            s->sink->Item(true, code, payload == nullptr ? 0 : size,
                          static_cast<const uint8_t *>(payload));
        });
    }
}

void VW_CDECL OnDrawItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                         uint32_t) {
    Session *s = Find(user1);
    if (s != nullptr && Deliver(*s, code, payload == nullptr ? 0 : size)) {
        Guarded(*s, [&] {
            s->sink->Item(false, code, payload == nullptr ? 0 : size,
                          static_cast<const uint8_t *>(payload));
        });
    }
}

// A drawing read to its end is whole unless its framing, the reads past its end or its
// items say otherwise; a damaged one keeps what was read, as the sink saw it.
void JudgeDamage(ReadResult &result, const FramingWalk &walk, const EndWatch &watch,
                 const Session &session) {
    result.fillerItems = session.fillerItems;
    std::string damage = DamageVerdict(walk, watch, session.sizes);
    if (!damage.empty()) {
        result.status = ReadStatus::Damaged;
        result.error = std::move(damage);
    }
}

} // namespace

SourceFile MakeSourceFile(DrawingSource &source) {
    SourceFile file{};
    file.row.read = FileRead;
    file.row.seek = FileSeek;
    file.row.tell = FileTell;
    file.source = &source;
    file.position = 0;
    file.failed = false;
    file.watch = nullptr;
    return file;
}

ReadResult ReadDrawing(const Filter &filter, DrawingSource &source, ItemSink &sink,
                       const ReadOptions &options) {
    const FilterTable &t = filter.table;
    ReadResult result;
    if (source.Size() == 0) {
        result.status = ReadStatus::NotADrawing;
        result.error = "empty file";
        return result;
    }
    // The framing is walked before the filter reads, so that the file object knows where
    // the whole records end while the filter reads them.
    const FramingWalk walk = WalkFraming(source);
    EndWatch watch;
    watch.fence = walk.WholeRecordsEnd();
    Session session{};
    session.sink = &sink;
    session.stopEvery = options.stopEvery;
    session.watch = &watch;
    session.dropFiller = options.dropFiller;
    Registration registration(&session);
    // Allocated before the instance, so that nothing can throw while the filter holds one.
    std::vector<uint8_t> openInfo(64, 0);
    std::vector<uint8_t> saved(t.saveDataSize, 0);

    SourceFile file = MakeSourceFile(source);
    file.watch = &watch;

    VwInstance *instance = t.allocProc();
    if (instance == nullptr) {
        result.status = ReadStatus::Failed;
        result.error = "the filter could not allocate an instance";
        return result;
    }
    VwInputStream *stream = nullptr;
    t.localUp(&file.row, &stream, instance);
    if (stream == nullptr) {
        VwHostFile *back = nullptr;
        t.localDown(stream, &back);
        t.freeProc(instance);
        result.status = ReadStatus::Failed;
        result.error = "the filter could not allocate a stream";
        return result;
    }
    t.setSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(OnBreak), instance);
    t.setSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(OnSectionKind), instance);
    t.setSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(OnDrawingHeader), instance);
    t.setSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(OnStateItem), instance);
    t.setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(OnDrawItem), instance);
    t.setUser(registration.key, 0, instance);

    int16_t opened = t.streamOpen(stream, VW_FILE_TYPE_ID, nullptr, openInfo.data(), instance);
    if (opened != VW_OPEN_OK) {
        result.status =
            opened == VW_OPEN_NOT_A_DRAWING ? ReadStatus::NotADrawing : ReadStatus::Failed;
        result.error =
            opened == VW_OPEN_NOT_A_DRAWING
                ? "not a drawing: it does not start with a drawing's leading bytes (01 FF)"
                : "the filter refused the file (open answered " + std::to_string(opened) + ")";
    } else {
        t.streamSection(stream, instance);
        watch.Arm(drawenc::kFirstRecordOffset);
        // A drawing ends with the break of kind 2; a file that never gets there is given
        // up after more calls than it has bytes, since every call reads at least a record.
        const long long callLimit = static_cast<long long>(source.Size()) * 2 + 16;
        uint32_t savedPosition = 0;
        bool haveSaved = false;
        bool resumed = false;
        for (;;) {
            session.drawingEnded = false;
            while (!session.drawingEnded && session.failure.empty() && !file.failed) {
                if (result.calls >= callLimit) {
                    result.reachedEnd = false;
                    break;
                }
                ++result.calls;
                session.objectsThisCall = 0;
                Guarded(session, [&] { sink.ReadCall(result.calls); });
                t.streamRead(stream, instance);
                if (!haveSaved && options.resumeAfter > 0 && result.calls == options.resumeAfter) {
                    t.streamTell(stream, &savedPosition);
                    t.getData(saved.data(), instance);
                    haveSaved = true;
                    Guarded(session, [&] { sink.Saved(result.calls, savedPosition); });
                }
            }
            if (!haveSaved || resumed || !result.reachedEnd || !session.failure.empty() ||
                file.failed) {
                break;
            }
            resumed = true;
            t.setData(saved.data(), instance);
            t.streamSeek(stream, &savedPosition);
            Guarded(session, [&] { sink.Restored(savedPosition); });
        }
        if (options.resumeAfter > 0 && !haveSaved) {
            result.status = ReadStatus::Failed;
            result.error = "the drawing ended in read call " + std::to_string(result.calls) +
                           ", before call " + std::to_string(options.resumeAfter);
        }
    }
    VwHostFile *back = nullptr;
    t.localDown(stream, &back);
    t.freeProc(instance);
    if (file.failed) {
        result.status = ReadStatus::Failed;
        result.error = "cannot read: " + source.Failure();
    } else if (!session.failure.empty()) {
        result.status = ReadStatus::Failed;
        result.error = session.failure;
    } else if (result.status == ReadStatus::Ok) {
        JudgeDamage(result, walk, watch, session);
    }
    return result;
}

} // namespace drawview
