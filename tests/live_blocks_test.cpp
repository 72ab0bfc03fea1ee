// live_blocks_test.cpp: run by ctest to see the live-block check fail a test by itself: one
// test gives back what it took and passes, the other keeps an instance and must fail.
#include <drawfilter/drawfilter.h>

#include <gtest/gtest.h>

namespace {

TEST(LiveBlocks, GivenBack) {
    VwInstance *instance = VwAllocProc();
    ASSERT_NE(instance, nullptr);
    VwFreeProc(instance);
}

TEST(LiveBlocks, NotGivenBack) {
    static VwInstance *kept = nullptr;
    kept = VwAllocProc();
    ASSERT_NE(kept, nullptr);
}

} // namespace
