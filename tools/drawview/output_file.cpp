// output_file.cpp: writing an output file (or standard output) and reporting why it failed.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace drawview {

bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error) {
    FILE *f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (path == "-" ? std::fflush(f) == 0 : std::fclose(f) == 0) && ok;
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
    }
    return ok;
}

} // namespace drawview
