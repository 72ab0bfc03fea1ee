// batch_inputs.cpp: which files a batch's inputs stand for, and the output name each claims.
#include "host/batch/batch_inputs.h"

#include "host/session/drawing_source.h"
#include "host/session/host_session.h"
#include "host/text/printable.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace drawview {

namespace fs = std::filesystem;

bool HasOutputExtension(const std::string &name) { return FormatFromName(name).has_value(); }

std::vector<BatchFile> ExpandInputs(const std::vector<std::string> &inputs) {
    std::vector<BatchFile> files;
    for (const std::string &input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            // is_directory also answers false when the path cannot be examined, so a missing input
            // is listed here unchanged, like a file.
            files.push_back({input, ""});
            continue;
        }
        std::vector<BatchFile> inside;
        fs::directory_iterator it(input, ec);
        // A failed opening or step sets ec and ends the loop, which is why ec is looked at again
        // after it. The entry's own fileEc keeps one file that cannot be examined from ending the
        // whole listing.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code fileEc;
            std::string name = it->path().filename().string();
            if (it->is_regular_file(fileEc) && !HasOutputExtension(name)) {
                inside.push_back({it->path().string(), ""});
            }
        }
        if (ec) {
            // The files found before the failure are dropped; the directory stands in the result
            // as one entry with its reason.
            files.push_back({input, "cannot read the directory: " + ec.message()});
            continue;
        }
        // Directory order is unspecified. Sorting each directory by itself leaves the order of the
        // inputs as given.
        std::sort(inside.begin(), inside.end(),
                  [](const BatchFile &a, const BatchFile &b) { return a.path < b.path; });
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

bool StartsAsDrawing(const std::string &path) {
    std::string error;
    // The name "-" is not opened, so asking about it consumes nothing and the answer is no.
    std::unique_ptr<DrawingSource> source = path == "-" ? nullptr : OpenInput(path, error);
    uint8_t first[2] = {0, 0};
    int64_t n = source == nullptr ? -1 : source->ReadAt(0, first, sizeof first);
    return n >= 0 && CheckLeadingBytes(first, static_cast<size_t>(n), error) == ReadStatus::Ok;
}

std::vector<std::string> ClaimOutputNames(const std::vector<OutputClaim> &claims,
                                          const std::function<bool(size_t)> &startsAsDrawing) {
    std::map<std::string, size_t> wanted;
    for (const OutputClaim &claim : claims) {
        // A refused claim adds 0, so it does not make a name look contested.
        wanted[claim.output] += claim.refused ? 0 : 1;
    }
    std::vector<std::string> refusals(claims.size());
    std::map<std::string, size_t> owner;
    // With a.png before a.vw, both wanting a.svg and both drawings, the first pass gives the name
    // to a.vw and the second refuses a.png.
    for (bool outputNamed : {false, true}) {
        for (size_t i = 0; i < claims.size(); ++i) {
            const OutputClaim &claim = claims[i];
            if (claim.refused || HasOutputExtension(claim.input) != outputNamed) {
                continue;
            }
            // A name no other input wants is this one's, drawing or not: no read needed.
            if (wanted[claim.output] > 1 && !startsAsDrawing(i)) {
                continue;
            }
            // emplace leaves an existing entry alone, so on a clash the iterator leads to the
            // earlier owner, which the message names.
            auto [it, fresh] = owner.emplace(claim.output, i);
            if (!fresh) {
                refusals[i] = "its output " + Printable(claim.output) + " is already that of " +
                              Printable(claims[it->second].input);
            }
        }
    }
    return refusals;
}

std::string OutputPath(const std::string &outDir, const std::string &input, Format format) {
    // The input's directory is dropped, so inputs from different directories can want one name;
    // ClaimOutputNames settles that. For example, x/a.b.vw becomes a.b plus the new extension.
    fs::path name = fs::path(input).filename();
    std::string stem = name.has_extension() ? name.stem().string() : name.string();
    return (fs::path(outDir) / (stem + "." + FormatExtension(format))).string();
}

} // namespace drawview
