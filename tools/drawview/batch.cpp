// batch.cpp: the work queue, the worker threads, the progress bar and the summary.
#include "batch.h"

#include "host_session.h"
#include "output_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace drawview {

namespace fs = std::filesystem;

std::vector<std::string> ExpandInputs(const std::vector<std::string> &inputs) {
    std::vector<std::string> files;
    for (const std::string &input : inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<std::string> inside;
            for (const fs::directory_entry &entry : fs::directory_iterator(input, ec)) {
                std::error_code fileEc;
                if (entry.is_regular_file(fileEc)) {
                    inside.push_back(entry.path().string());
                }
            }
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(input);
        }
    }
    return files;
}

std::string OutputPath(const std::string &outDir, const std::string &input, Format format) {
    fs::path name = fs::path(input).filename();
    std::string stem = name.has_extension() ? name.stem().string() : name.string();
    return (fs::path(outDir) / (stem + "." + FormatExtension(format))).string();
}

namespace {

class Progress {
  public:
    Progress(size_t total, bool enabled) : total_(total), enabled_(enabled) {}

    void Step(const std::string &name) {
        std::lock_guard<std::mutex> guard(lock_);
        ++done_;
        Draw(name);
    }
    void Error(const std::string &message) {
        std::lock_guard<std::mutex> guard(lock_);
        Clear();
        std::fprintf(stderr, "drawview: %s\n", message.c_str());
        Draw("");
    }
    void End() {
        std::lock_guard<std::mutex> guard(lock_);
        Clear();
    }

  private:
    void Clear() {
        if (enabled_) {
            std::fprintf(stderr, "\r\033[K");
        }
    }
    void Draw(const std::string &name) {
        if (!enabled_) {
            return;
        }
        constexpr size_t width = 30;
        size_t filled = total_ == 0 ? width : done_ * width / total_;
        std::string bar(filled, '#');
        bar.append(width - filled, '.');
        std::string shown = name.size() > 40 ? "..." + name.substr(name.size() - 37) : name;
        std::fprintf(stderr, "\r\033[K[%s] %zu/%zu %s", bar.c_str(), done_, total_, shown.c_str());
        std::fflush(stderr);
    }

    std::mutex lock_;
    size_t total_;
    size_t done_ = 0;
    bool enabled_;
};

} // namespace

int RunBatch(const Filter &filter, const std::vector<std::string> &inputs,
             const BatchOptions &options) {
    std::vector<std::string> files = ExpandInputs(inputs);
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (!fs::is_directory(options.outDir, ec)) {
        std::fprintf(stderr, "drawview: cannot create the output directory %s\n",
                     options.outDir.c_str());
        return static_cast<int>(files.size() == 0 ? 1 : files.size());
    }
    // Two inputs of the same name would write one output: the later ones are refused.
    std::vector<std::string> outputs(files.size());
    std::vector<std::string> clash(files.size());
    std::map<std::string, size_t> owner;
    for (size_t i = 0; i < files.size(); ++i) {
        outputs[i] = OutputPath(options.outDir, files[i], options.render.format);
        auto [it, fresh] = owner.emplace(outputs[i], i);
        if (!fresh) {
            clash[i] = files[it->second];
        }
    }
    Progress progress(files.size(), options.progress);
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            const std::string &file = files[i];
            std::string error;
            std::vector<uint8_t> out;
            bool ok = false;
            if (!clash[i].empty()) {
                error = "its output " + outputs[i] + " is already that of " + clash[i];
            } else if (std::unique_ptr<DrawingSource> source = OpenInput(file, error)) {
                RenderResult result = RenderDrawing(filter, *source, options.render, out);
                // A drawing drawn in part is still written; the budget's work is counted
                // apart from the failures once the renderer reports it.
                ok = result.Ok() && WriteOutput(outputs[i], out, error);
                if (!result.Ok()) {
                    error = result.error;
                }
            }
            if (!ok) {
                ++failed;
                progress.Error(file + ": " + error);
            }
            progress.Step(file);
        }
    };
    int jobs = std::max(1, std::min<int>(options.jobs, static_cast<int>(files.size())));
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread &t : workers) {
        t.join();
    }
    progress.End();
    int bad = failed.load();
    std::fprintf(stderr, "drawview: %zu of %zu drawings converted to %s",
                 files.size() - static_cast<size_t>(bad), files.size(), options.outDir.c_str());
    if (bad > 0) {
        std::fprintf(stderr, ", %d failed", bad);
    }
    std::fprintf(stderr, "\n");
    return bad;
}

} // namespace drawview
