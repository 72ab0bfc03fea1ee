// batch_inputs.cpp: which files a batch's inputs stand for, and the output name each claims.
#include "host/batch/batch_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace drawview {

namespace fs = std::filesystem;

bool HasOutputExtension(const std::string &name) { return FormatFromName(name).has_value(); }

std::vector<BatchFile> ExpandInputs(const std::vector<std::string> &inputs) {
    std::vector<BatchFile> files;
    for (const std::string &input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            files.push_back({input, ""});
            continue;
        }
        std::vector<BatchFile> inside;
        fs::directory_iterator it(input, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code fileEc;
            std::string name = it->path().filename().string();
            if (it->is_regular_file(fileEc) && !HasOutputExtension(name)) {
                inside.push_back({it->path().string(), ""});
            }
        }
        if (ec) {
            files.push_back({input, "cannot read the directory: " + ec.message()});
            continue;
        }
        std::sort(inside.begin(), inside.end(),
                  [](const BatchFile &a, const BatchFile &b) { return a.path < b.path; });
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

std::string OutputPath(const std::string &outDir, const std::string &input, Format format) {
    fs::path name = fs::path(input).filename();
    std::string stem = name.has_extension() ? name.stem().string() : name.string();
    return (fs::path(outDir) / (stem + "." + FormatExtension(format))).string();
}

} // namespace drawview
