// stepping_reader.cpp: the host file object, the routines and the call-by-call reading.
#include "stepping_reader.h"

#include <cstring>
#include <unordered_map>

namespace drawfilter_py {

// The file object the filter reads through: its row first, the source behind it.
struct ReaderFile {
    VwHostFile row;
    drawview::DrawingSource *source;
    uint32_t position;
};

namespace {

int32_t VW_CDECL FileRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    auto *self = reinterpret_cast<ReaderFile *>(file);
    int64_t n = self->source->ReadAt(self->position, dest, count);
    if (n < 0) {
        *delivered = 0;
        return 1;
    }
    self->position += static_cast<uint32_t>(n);
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

int32_t VW_CDECL FileSeek(VwHostFile *file, uint16_t whence, int32_t offset) {
    auto *self = reinterpret_cast<ReaderFile *>(file);
    int64_t base = whence == 2 ? static_cast<int64_t>(self->source->Size()) : 0;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) {
        return 1;
    }
    self->position = static_cast<uint32_t>(target);
    return 0;
}

int32_t VW_CDECL FileTell(VwHostFile *file, uint32_t *position) {
    *position = reinterpret_cast<ReaderFile *>(file)->position;
    return 0;
}

// The user values are 32 bits on every target, so they carry a key to the reader. Readers
// of different threads meet only here, under the lock.
std::mutex registryLock;
std::unordered_map<uint32_t, SteppingReader *> registry;
uint32_t nextKey = 1;

SteppingReader *Find(uint32_t key) {
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry.find(key);
    return it == registry.end() ? nullptr : it->second;
}

int16_t VW_CDECL RoutineBreak(uint16_t kind, uint32_t, uint32_t user1, uint32_t) {
    SteppingReader *r = Find(user1);
    return r == nullptr ? 1 : r->OnBreak(kind);
}

void VW_CDECL RoutineSectionKind(uint16_t kind, uint32_t user1, uint32_t) {
    if (SteppingReader *r = Find(user1)) {
        r->OnSectionKind(kind);
    }
}

void VW_CDECL RoutineHeader(const void *header, uint32_t user1, uint32_t) {
    SteppingReader *r = Find(user1);
    if (r != nullptr && header != nullptr) {
        VwDrawingHeader copy;
        std::memcpy(&copy, header, sizeof copy);
        r->OnHeader(copy);
    }
}

void VW_CDECL RoutineStateItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                               uint32_t) {
    if (SteppingReader *r = Find(user1)) {
        r->OnItem(true, code, payload == nullptr ? 0 : size, static_cast<const uint8_t *>(payload));
    }
}

void VW_CDECL RoutineDrawItem(uint16_t code, uint16_t size, const void *payload, uint32_t user1,
                              uint32_t) {
    if (SteppingReader *r = Find(user1)) {
        r->OnItem(false, code, payload == nullptr ? 0 : size,
                  static_cast<const uint8_t *>(payload));
    }
}

} // namespace

SteppingReader::SteppingReader(const drawview::Filter &filter,
                               std::unique_ptr<drawview::DrawingSource> source)
    : filter_(filter), source_(std::move(source)), file_(std::make_unique<ReaderFile>()) {
    file_->row = VwHostFile{};
    file_->row.read = FileRead;
    file_->row.seek = FileSeek;
    file_->row.tell = FileTell;
    file_->source = source_.get();
    file_->position = 0;
    std::lock_guard<std::mutex> guard(registryLock);
    key_ = nextKey++;
    if (nextKey == 0) {
        nextKey = 1;
    }
    registry[key_] = this;
}

SteppingReader::~SteppingReader() {
    const drawview::FilterTable &t = filter_.table;
    if (instance_ != nullptr) {
        VwHostFile *back = nullptr;
        if (stream_ != nullptr) {
            t.localDown(stream_, &back);
        }
        t.freeProc(instance_);
    }
    std::lock_guard<std::mutex> guard(registryLock);
    registry.erase(key_);
}

OpenStatus SteppingReader::Open(std::string &error) {
    const drawview::FilterTable &t = filter_.table;
    instance_ = t.allocProc();
    if (instance_ == nullptr) {
        error = "the filter could not allocate an instance";
        return OpenStatus::Failed;
    }
    t.localUp(&file_->row, &stream_, instance_);
    if (stream_ == nullptr) {
        error = "the filter could not allocate a stream";
        return OpenStatus::Failed;
    }
    t.setSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(RoutineBreak), instance_);
    t.setSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(RoutineSectionKind), instance_);
    t.setSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(RoutineHeader), instance_);
    t.setSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(RoutineStateItem), instance_);
    t.setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(RoutineDrawItem), instance_);
    t.setUser(key_, 0, instance_);
    std::vector<uint8_t> openInfo(64, 0);
    int16_t opened = t.streamOpen(stream_, VW_FILE_TYPE_ID, nullptr, openInfo.data(), instance_);
    if (opened != VW_OPEN_OK) {
        if (opened == VW_OPEN_NOT_A_DRAWING) {
            error = "not a drawing (the filter's open answered -2)";
            return OpenStatus::NotADrawing;
        }
        error = "the filter refused the file (open answered " + std::to_string(opened) + ")";
        return OpenStatus::Failed;
    }
    t.streamSection(stream_, instance_);
    opened_ = true;
    return OpenStatus::Ok;
}

bool SteppingReader::ReadCall(int stopEvery, std::vector<RawItem> &items) {
    if (!opened_ || ended_) {
        return false;
    }
    stopEvery_ = stopEvery;
    objectsThisCall_ = 0;
    collect_ = &items;
    ++calls_;
    filter_.table.streamRead(stream_, instance_);
    collect_ = nullptr;
    return true;
}

uint32_t SteppingReader::Tell() {
    uint32_t position = 0;
    if (opened_) {
        filter_.table.streamTell(stream_, &position);
    }
    return position;
}

SavedPosition SteppingReader::Save() {
    SavedPosition saved;
    saved.state.assign(filter_.table.saveDataSize, 0);
    if (opened_) {
        filter_.table.streamTell(stream_, &saved.position);
        filter_.table.getData(saved.state.data(), instance_);
    }
    return saved;
}

bool SteppingReader::Restore(const SavedPosition &saved) {
    if (!opened_ || saved.state.size() != filter_.table.saveDataSize) {
        return false;
    }
    filter_.table.setData(saved.state.data(), instance_);
    filter_.table.streamSeek(stream_, &saved.position);
    // The drawing goes on from the saved place, whether or not it had ended since.
    ended_ = false;
    return true;
}

int16_t SteppingReader::OnBreak(uint16_t kind) {
    if (kind == SoBreakDrawingEnd) {
        ended_ = true;
        return 1;
    }
    if (kind == SoBreakObjectDone && stopEvery_ > 0 && ++objectsThisCall_ % stopEvery_ == 0) {
        return 1;
    }
    return 0;
}

void SteppingReader::OnSectionKind(uint16_t kind) {
    haveSectionKind_ = true;
    sectionKind_ = kind;
}

void SteppingReader::OnHeader(const VwDrawingHeader &header) {
    haveHeader_ = true;
    header_ = header;
}

void SteppingReader::OnItem(bool state, uint16_t code, uint16_t size, const uint8_t *payload) {
    if (collect_ == nullptr) {
        return;
    }
    RawItem item{state, code, {}};
    if (payload != nullptr && size > 0) {
        item.payload.assign(payload, payload + size);
    }
    collect_->push_back(std::move(item));
}

} // namespace drawfilter_py
