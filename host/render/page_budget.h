// page_budget.h: the memory a batch's pages may take at once, shared out among its threads.
#pragma once

#include "host/render/render_output.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace drawview {

// The budget of a batch unless told otherwise: 1 GiB, or a quarter of the physical memory
// when that is less. 1 GiB is one page at the largest raster size (16,384 pixels square,
// 4 bytes a pixel), so that the largest pages are drawn one at a time while a desktop's
// smaller pages still run on every core.
uint64_t DefaultPageBudget();

// A counting semaphore over bytes. A page waits in Acquire until its bytes fit beside the
// pages being drawn; pages are let in in the order they asked, so a large one is not passed
// over for ever by small ones. A page larger than the whole budget runs once nothing else
// holds any, alone. Each page acquires once and releases what it acquired.
class PageBudget final : public PageMemory {
  public:
    explicit PageBudget(uint64_t budget) : budget_(budget) {}
    void Acquire(uint64_t bytes) override;
    void Release(uint64_t bytes) override;

    uint64_t Budget() const { return budget_; }
    // For the tests: what is held now, the most held at once, and how many pages wait.
    uint64_t Held();
    uint64_t Peak();
    int Waiting();

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    const uint64_t budget_;
    uint64_t held_ = 0;
    uint64_t peak_ = 0;
    uint64_t nextTicket_ = 0; // the order the pages asked in
    uint64_t serving_ = 0;    // the ticket let in next
    int waiting_ = 0;
};

} // namespace drawview
