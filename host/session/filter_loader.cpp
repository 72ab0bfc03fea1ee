// filter_loader.cpp: dlopen of the filter, VwGetRtns and the checks on what it hands back.
#include "host/session/filter_loader.h"

#include "host/text/printable.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

namespace drawview {

namespace {

// Finds the directory of the running executable through the /proc/self/exe link. The result is
// empty when the link cannot be read, and DefaultFilterPaths then leaves out the two places beside
// the executable.
std::string ExecutableDir() {
    std::array<char, PATH_MAX> buffer{};
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating null, so the string is built from the count it returned.
    std::string path(buffer.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

// Fn is deduced from the slot, so the entry is cast to the call shape declared for that field.
// Nothing checks the shape itself: pairing a slot with the wrong index would compile and then call
// with the wrong arguments.
template <typename Fn> void Take(Fn &slot, VwEntry entry) { slot = reinterpret_cast<Fn>(entry); }

} // namespace

std::vector<std::string> DefaultFilterPaths() {
    std::vector<std::string> paths;
    std::string dir = ExecutableDir();
    if (!dir.empty()) {
        paths.push_back(dir + "/libdrawfilter.so.1");
        paths.push_back(dir + "/../lib/libdrawfilter.so.1");
    }
    paths.push_back(DRAWVIEW_BUILD_FILTER);
    paths.push_back(DRAWVIEW_INSTALL_FILTER);
    return paths;
}

bool LoadFilter(const std::string &path, Filter &filter, std::string &error) {
    std::vector<std::string> candidates =
        path.empty() ? DefaultFilterPaths() : std::vector<std::string>{path};
    // dlopen looks a name without a slash up on the library path. A user who names a file
    // in the working directory means that file.
    if (!path.empty() && path.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0) {
        candidates[0] = "./" + path;
    }
    void *handle = nullptr;
    std::string tried;
    for (const std::string &candidate : candidates) {
        // Only the default places are probed first. A path the caller gave goes straight to
        // dlopen, whose own reason is then reported, and a bare name can still be found on the
        // library path.
        if (path.empty() && access(candidate.c_str(), R_OK) != 0) {
            tried += "\n  " + candidate + ": not found";
            continue;
        }
        // RTLD_NOW resolves every function when the library loads, so a missing symbol fails here
        // and the next candidate is tried, instead of ending the process in the middle of a read.
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            filter.path = candidate;
            break;
        }
        // dlerror clears its message once read, so it is called once and the result kept.
        const char *raw = dlerror();
        std::string why = raw != nullptr ? raw : "cannot be loaded";
        // dlerror begins with the file's name, which is said once here.
        if (why.rfind(candidate + ": ", 0) == 0) {
            why.erase(0, candidate.size() + 2);
        }
        tried += "\n  " + Printable(candidate) + ": " + Printable(why);
    }
    if (handle == nullptr) {
        error = "cannot load the filter library:" + tried;
        return false;
    }
    auto getRtns = reinterpret_cast<GetRtnsFunction>(dlsym(handle, "VwGetRtns"));
    if (getRtns == nullptr) {
        error = Printable(filter.path) + ": no VwGetRtns entry point";
        return false;
    }
    return TakeFilterTable(getRtns, filter, error);
}

bool TakeFilterTable(GetRtnsFunction getRtns, Filter &filter, std::string &error) {
    // Zeroed first, so that a slot getRtns leaves alone reads as null and is caught by the loop
    // below.
    std::array<VwEntry, VW_RTN_TABLE_FULL> entries{};
    getRtns(entries.data(), static_cast<uint16_t>(entries.size()));
    FilterTable &t = filter.table;
    Take(t.streamOpen, entries[VW_RTN_STREAM_OPEN]);
    Take(t.streamSection, entries[VW_RTN_STREAM_SECTION]);
    Take(t.streamRead, entries[VW_RTN_STREAM_READ]);
    Take(t.streamTell, entries[VW_RTN_STREAM_TELL]);
    Take(t.streamSeek, entries[VW_RTN_STREAM_SEEK]);
    Take(t.getInfo, entries[VW_RTN_GET_INFO]);
    Take(t.getData, entries[VW_RTN_GET_DATA]);
    Take(t.setData, entries[VW_RTN_SET_DATA]);
    Take(t.localUp, entries[VW_RTN_LOCAL_UP]);
    Take(t.localDown, entries[VW_RTN_LOCAL_DOWN]);
    Take(t.allocProc, entries[VW_RTN_ALLOC_PROC]);
    Take(t.freeProc, entries[VW_RTN_FREE_PROC]);
    Take(t.setUser, entries[VW_RTN_SET_USER]);
    Take(t.setSoRtn, entries[VW_RTN_SET_SO_RTN]);
    // This must come before the getInfo calls below, which already go through the table.
    for (int i = 0; i <= VW_RTN_SET_SO_RTN; ++i) {
        if (entries[static_cast<size_t>(i)] == nullptr) {
            error =
                Printable(filter.path) + ": entry table slot " + std::to_string(i) + " is empty";
            return false;
        }
    }
    uint32_t marker = 0;
    if (t.getInfo(&marker, 12) != 1 || marker != VW_INFO_MARKER) {
        error = Printable(filter.path) + ": not a filter of this interface (information id 12)";
        return false;
    }
    uint16_t saveSize = 0;
    if (t.getInfo(&saveSize, 1) != 1 || saveSize == 0) {
        error = Printable(filter.path) + ": no saved-state size (information id 1)";
        return false;
    }
    // HostSession::Save sizes the buffer it hands to getData by this, so the filter's own answer
    // replaces the header's default.
    t.saveDataSize = saveSize;
    return true;
}

} // namespace drawview
