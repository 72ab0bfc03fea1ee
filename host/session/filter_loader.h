// filter_loader.h: finds the filter library, loads it at run time and types its entry table.
#pragma once

#include <drawfilter/drawfilter.h>

#include <string>
#include <vector>

namespace drawview {

// The filter's entry points as the table gives them, each with its call shape.
struct FilterTable {
    int16_t(VW_CDECL *streamOpen)(VwInputStream *, uint16_t, const void *, void *, VwInstance *);
    int16_t(VW_CDECL *streamSection)(VwInputStream *, VwInstance *);
    int16_t(VW_CDECL *streamRead)(VwInputStream *, VwInstance *);
    int16_t(VW_CDECL *streamTell)(VwInputStream *, uint32_t *);
    int16_t(VW_CDECL *streamSeek)(VwInputStream *, const uint32_t *);
    int32_t(VW_CDECL *getInfo)(void *, uint16_t);
    void(VW_CDECL *getData)(void *, VwInstance *);
    void(VW_CDECL *setData)(const void *, VwInstance *);
    void(VW_CDECL *localUp)(VwHostFile *, VwInputStream **, VwInstance *);
    void(VW_CDECL *localDown)(VwInputStream *, VwHostFile **);
    VwInstance *(VW_CDECL *allocProc)(void);
    void(VW_CDECL *freeProc)(VwInstance *);
    void(VW_CDECL *setUser)(uint32_t, uint32_t, VwInstance *);
    void(VW_CDECL *setSoRtn)(int16_t, VwRoutine, VwInstance *);
    uint16_t saveDataSize = VW_SAVE_DATA_SIZE;
};

// A loaded filter. The library stays loaded for the life of the process.
struct Filter {
    std::string path;
    FilterTable table{};
};

// The places searched when no path is given, in order: next to the executable, the build
// tree's library, the install location.
std::vector<std::string> DefaultFilterPaths();

// Loads the filter from path (or the default places when path is empty). Returns false
// and sets error when no library loads, it lacks VwGetRtns, its table has an empty entry
// or it does not answer the interface's marker.
bool LoadFilter(const std::string &path, Filter &filter, std::string &error);

// The entry-point lister of a filter: VwGetRtns.
using GetRtnsFunction = void(VW_CDECL *)(VwEntry *, uint16_t);

// Types the table that getRtns fills, with LoadFilter's checks on it. For a host with the
// filter linked in (a WebAssembly module cannot load libraries), and for LoadFilter itself.
bool TakeFilterTable(GetRtnsFunction getRtns, Filter &filter, std::string &error);

} // namespace drawview
