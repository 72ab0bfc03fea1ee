// fastpath_test.cpp: the fast build of the filter and the byte-at-a-time build give a host the
// same translation: the same routine calls with the same payloads, the same host file calls,
// and the same VwStreamTell answers and saved states, on drawings of every family, drawings
// whose data ends inside a body, and host files whose reads fail.
//
// This executable links the filter as the tests build it; OTHER_BUILD_TRACER is the same
// tracer linked with the filter built the other way, run once per drawing.
#include "trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

std::string RunOtherTracer(const std::string &argument) {
    const std::string command = std::string(OTHER_BUILD_TRACER) + " " + argument;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        out.append(chunk, n);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Short(const std::string &line) {
    return line.size() <= 400 ? line : line.substr(0, 400) + "...";
}

TEST(FastPath, TheOtherTracerIsTheOtherBuild) {
    const std::string other = RunOtherTracer("--build");
    EXPECT_FALSE(other.empty());
    EXPECT_NE(other, FilterBuild());
}

class SameTrace : public testing::TestWithParam<size_t> {};

TEST_P(SameTrace, InBothBuilds) {
    const TraceCase c = TraceCases()[GetParam()];
    const std::vector<std::string> mine = Lines(Trace(c));
    const std::vector<std::string> other = Lines(RunOtherTracer(std::to_string(GetParam())));
    ASSERT_GT(mine.size(), 2u);
    const size_t common = std::min(mine.size(), other.size());
    for (size_t i = 0; i < common; ++i) {
        ASSERT_EQ(mine[i], other[i])
            << c.name << ": the first difference is at line " << i + 1 << " (" << FilterBuild()
            << " build first)\n  " << Short(mine[i]) << "\n  " << Short(other[i]);
    }
    EXPECT_EQ(mine.size(), other.size()) << c.name;
}

std::string CaseName(const testing::TestParamInfo<size_t> &info) {
    return TraceCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Drawings, SameTrace, testing::Range<size_t>(0, TraceCases().size()),
                         CaseName);

} // namespace
