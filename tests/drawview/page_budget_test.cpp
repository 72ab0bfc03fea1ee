// page_budget_test.cpp: the batch's page memory lets pages in while they fit, in the order they
// asked, and a page larger than the whole budget alone.
#include "host/render/page_budget.h"

#include <gtest/gtest.h>

#include <thread>

using namespace drawview;

namespace {

// Waits (without a clock) until n pages are blocked in Acquire.
void UntilWaiting(PageBudget &budget, int n) {
    while (budget.Waiting() != n) {
        std::this_thread::yield();
    }
}

TEST(PageBudget, PagesRunTogetherWhileTheyFitAndWaitWhenTheyDoNot) {
    PageBudget budget(100);
    budget.Acquire(60);
    budget.Acquire(40); // exactly the budget: no wait
    EXPECT_EQ(budget.Held(), 100u);
    std::thread late([&] { budget.Acquire(50); });
    UntilWaiting(budget, 1);
    EXPECT_EQ(budget.Held(), 100u);
    budget.Release(40); // 60 + 50 still do not fit
    EXPECT_EQ(budget.Waiting(), 1);
    budget.Release(60);
    late.join();
    EXPECT_EQ(budget.Held(), 50u);
    EXPECT_EQ(budget.Peak(), 100u);
}

TEST(PageBudget, APageLargerThanTheBudgetRunsAloneAndDoesNotDeadlock) {
    PageBudget budget(100);
    budget.Acquire(500); // nothing held: it goes in
    EXPECT_EQ(budget.Held(), 500u);
    std::thread small([&] { budget.Acquire(1); });
    UntilWaiting(budget, 1);
    budget.Release(500);
    small.join();
    EXPECT_EQ(budget.Held(), 1u);
    // And while a small page runs, the large one waits for it to end.
    std::thread large([&] { budget.Acquire(500); });
    UntilWaiting(budget, 1);
    budget.Release(1);
    large.join();
    EXPECT_EQ(budget.Held(), 500u);
    EXPECT_EQ(budget.Peak(), 500u);
}

TEST(PageBudget, PagesAreLetInInTheOrderTheyAsked) {
    PageBudget budget(100);
    budget.Acquire(90);
    std::thread big([&] { budget.Acquire(50); });
    UntilWaiting(budget, 1);
    // 5 bytes would fit, but the page that asked first goes first.
    std::thread small([&] { budget.Acquire(5); });
    UntilWaiting(budget, 2);
    EXPECT_EQ(budget.Held(), 90u);
    budget.Release(90);
    big.join();
    small.join();
    EXPECT_EQ(budget.Held(), 55u);
    EXPECT_EQ(budget.Peak(), 90u); // the 50 never joined the 90
}

TEST(PageBudget, TheDefaultIsAtMostOneGibibyte) {
    uint64_t budget = DefaultPageBudget();
    EXPECT_GT(budget, 0u);
    EXPECT_LE(budget, uint64_t{1} << 30);
}

} // namespace
