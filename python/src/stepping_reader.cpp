// stepping_reader.cpp: the routines and the call-by-call reading, over drawview's file object.
#include "stepping_reader.h"

#include "host/session/user_keys.h"

#include <cstring>

namespace drawfilter_py {

namespace {

// Drives the filter's stream calls and gathers what it delivers through callbacks. The filter
// hands each routine a 32-bit user value, so a reader registers here for a key, and the routines
// turn that key back into the reader and forward to its On methods. Until Open succeeds, the
// reading and position calls do nothing in the filter. ReadCall then lends the caller's vector to
// OnItem for one streamRead, while OnBreak decides where that call stops.
drawview::UserKeys<SteppingReader> readers;

SteppingReader *Find(uint32_t key) { return readers.Find(key); }

int16_t VW_CDECL RoutineBreak(uint16_t kind, uint32_t, uint32_t user1, uint32_t) {
    SteppingReader *r = Find(user1);
    // A key with no reader answers 1, stop, so the filter is not told to read on for nobody.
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
    : filter_(filter), source_(std::move(source)),
      file_(std::make_unique<drawview::SourceFile>(drawview::MakeSourceFile(*source_))) {
    // Members are initialised in declaration order, so source_ must stay declared ahead of file_,
    // which is made over it.
    key_ = readers.Add(this);
}

SteppingReader::~SteppingReader() {
    const drawview::FilterTable &t = filter_.table;
    // Also clears up after an Open that failed half way: either pointer may still be null. The
    // stream goes down while its instance exists, and the key is removed last, so a routine called
    // meanwhile still finds this reader.
    if (instance_ != nullptr) {
        VwHostFile *back = nullptr;
        if (stream_ != nullptr) {
            t.localDown(stream_, &back);
        }
        t.freeProc(instance_);
    }
    readers.Remove(key_);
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
    // The routines and the key must be set before the stream is opened, since the section kind and
    // header arrive through them during Open.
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
    // Items are appended; whatever the vector already holds stays.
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
    // Before a successful Open the result is position 0 and a state of zeros.
    saved.state.assign(filter_.table.saveDataSize, 0);
    if (opened_) {
        filter_.table.streamTell(stream_, &saved.position);
        filter_.table.getData(saved.state.data(), instance_);
    }
    return saved;
}

bool SteppingReader::Restore(const SavedPosition &saved) {
    // setData is given no length, so a state of another size has to be refused here.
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
    // With stopEvery 3, objects 1 and 2 answer 0 and the third answers 1, as 3 % 3 is 0. The count
    // restarts with each ReadCall. A stopEvery of 0 fails the test before the remainder is taken,
    // so nothing is divided by zero.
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
    // Outside a ReadCall there is no vector to fill, so the item is dropped.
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
