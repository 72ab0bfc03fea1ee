// stepping_reader.h: one drawing held open in the filter, read one call at a time.
#pragma once

#include "host/session/filter_loader.h"
#include "host/session/host_session.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace drawfilter_py {

// One item as the filter delivered it; the payload is copied, since the filter lends it.
struct RawItem {
    bool state; // SoRtnStateItem (attributes) rather than SoRtnDrawItem (figures)
    uint16_t code;
    std::vector<uint8_t> payload;
};

// A reading position: what VwStreamTell and VwGetData give, to hand back to VwSetData and
// VwStreamSeek in the same instance.
struct SavedPosition {
    uint32_t position = 0;
    std::vector<uint8_t> state;
};

enum class OpenStatus { Ok, NotADrawing, Failed };

// Unlike drawview's whole-drawing read, a host that steps keeps the instance and the stream
// between calls, so that slices and saved positions are the caller's to drive.
class SteppingReader {
  public:
    SteppingReader(const drawview::Filter &filter, std::unique_ptr<drawview::DrawingSource> source);
    ~SteppingReader();
    SteppingReader(const SteppingReader &) = delete;
    SteppingReader &operator=(const SteppingReader &) = delete;

    // Opens the drawing and starts its section: the section kind and header arrive here.
    OpenStatus Open(std::string &error);

    // One VwStreamRead call, answering stop after every stopEvery-th finished object (0:
    // never). Returns false without calling the filter once the drawing has ended.
    bool ReadCall(int stopEvery, std::vector<RawItem> &items);

    bool Ended() const { return ended_; }
    int Calls() const { return calls_; }
    uint32_t Tell();
    SavedPosition Save();
    // False when the state is not of the filter's saved-state size.
    bool Restore(const SavedPosition &saved);

    bool HaveSectionKind() const { return haveSectionKind_; }
    uint16_t SectionKind() const { return sectionKind_; }
    bool HaveHeader() const { return haveHeader_; }
    const VwDrawingHeader &Header() const { return header_; }
    uint64_t Size() const { return source_->Size(); }

    // Serialises the calls of threads that share one drawing (the GIL is let go meanwhile).
    std::mutex &Lock() { return lock_; }

    // Called by the filter's routines through the registry.
    int16_t OnBreak(uint16_t kind);
    void OnSectionKind(uint16_t kind);
    void OnHeader(const VwDrawingHeader &header);
    void OnItem(bool state, uint16_t code, uint16_t size, const uint8_t *payload);

  private:
    const drawview::Filter &filter_;
    std::unique_ptr<drawview::DrawingSource> source_;
    std::unique_ptr<drawview::SourceFile> file_; // where it stands: the filter holds its address
    VwInstance *instance_ = nullptr;
    VwInputStream *stream_ = nullptr;
    uint32_t key_ = 0;
    bool opened_ = false;
    bool ended_ = false;
    int calls_ = 0;
    int stopEvery_ = 0;
    int objectsThisCall_ = 0;
    std::vector<RawItem> *collect_ = nullptr;
    bool haveSectionKind_ = false;
    uint16_t sectionKind_ = 0;
    bool haveHeader_ = false;
    VwDrawingHeader header_{};
    std::mutex lock_;
};

} // namespace drawfilter_py
