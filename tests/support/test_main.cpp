// test_main.cpp: the main of the tests that link the filter's test build: GoogleTest, with a
// check that every test gives back the memory blocks it took from the filter.
#include "platform/memory_testing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Fails a test that ends with a different number of the filter's blocks live than it began
// with: an instance or a stream that was not given back (or one freed that it did not take).
// OnTestEnd runs while the test is still the current one and before the result printer, so
// the failure is the test's own.
class LiveBlockCheck : public testing::EmptyTestEventListener {
    int64_t atStart_ = 0;

    void OnTestStart(const testing::TestInfo &) override { atStart_ = gMemoryTestHooks.liveBlocks; }
    void OnTestEnd(const testing::TestInfo &) override {
        const int64_t change = gMemoryTestHooks.liveBlocks - atStart_;
        if (change != 0) {
            ADD_FAILURE() << change << " block(s) of the filter's memory still live at the "
                          << "end of the test (" << gMemoryTestHooks.liveBlocks << " in all)";
        }
    }
};

// Fails the session when blocks are still live at its end, also those taken outside any test.
class SessionEndCheck : public testing::Environment {
    void TearDown() override {
        EXPECT_EQ(gMemoryTestHooks.liveBlocks, 0)
            << "blocks of the filter's memory still live at the end of the session";
    }
};

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LiveBlockCheck);
    testing::AddGlobalTestEnvironment(new SessionEndCheck);
    return RUN_ALL_TESTS();
}
