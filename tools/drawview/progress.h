// progress.h: the progress bar on standard error that batches and checks draw on a terminal,
// and the messages said between its redraws.
#pragma once

#include "host/text/printable.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace drawview {

// Redraws one status line on standard error in place while items are finished. Step, Say and End
// each hold the lock throughout, and the private Clear and Draw take no lock themselves, so they
// must be called with it held. Say wipes the bar, prints its message on a line of its own, even
// when the bar is disabled, then draws the bar again below it.
class Progress {
  public:
    Progress(size_t total, bool enabled) : total_(total), enabled_(enabled) {}

    void Step(const std::string &name) {
        std::lock_guard<std::mutex> guard(lock_);
        ++done_;
        Draw(Printable(name));
    }
    void Say(const std::string &message) {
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
        // With 3 of 7 done, 3 * 30 / 7 gives 12 marks; a zero total shows a full bar instead of
        // dividing by zero.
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

} // namespace drawview
