// page_budget.cpp: the memory a batch's pages may take at once, shared out among its threads.
#include "host/render/page_budget.h"

#include <unistd.h>

#include <algorithm>

namespace drawview {

uint64_t DefaultPageBudget() {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell, which the casts below would turn into a huge
    // count.
    if (pages <= 0 || pageSize <= 0) {
        return kGiB;
    }
    uint64_t physical = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return std::min(kGiB, physical / 4);
}

void PageBudget::Acquire(uint64_t bytes) {
    std::unique_lock<std::mutex> guard(lock_);
    const uint64_t ticket = nextTicket_++;
    ++waiting_;
    changed_.wait(guard, [&] {
        // A lone oversized page can leave held_ above budget_; the min then makes the room left 0
        // instead of wrapping: budget 100, held 150, so a page of 10 waits.
        return serving_ == ticket && (held_ == 0 || bytes <= budget_ - std::min(held_, budget_));
    });
    --waiting_;
    ++serving_;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    // The next ticket may fit as well, and its thread may have slept again while serving_ was
    // still behind it.
    changed_.notify_all();
}

void PageBudget::Release(uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ -= std::min(bytes, held_);
    // Wakes all waiters, since only the one whose ticket is being served can go on.
    changed_.notify_all();
}

uint64_t PageBudget::Held() {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
}

uint64_t PageBudget::Peak() {
    std::lock_guard<std::mutex> guard(lock_);
    return peak_;
}

int PageBudget::Waiting() {
    std::lock_guard<std::mutex> guard(lock_);
    return waiting_;
}

} // namespace drawview
