// web_result.h: what the web modules share: the linked-in filter, and what the last call left
// for its JavaScript caller to read.
#pragma once

#include "host/session/filter_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drawview::web {

// One call's outcome: the output bytes (a dump's lines, a rendered file) and the words
// said about it (the failure, or notes beside a success), each line ending in a newline.
struct WebResult {
    std::vector<uint8_t> output;
    std::string message;
};

WebResult &LastResult();

// The filter linked into the module. Null when its table fails the checks, with the reason
// as the last result's message.
const Filter *LinkedFilter();

// The start of every entry point: clears the last result and gives the linked filter, or
// null with the reason as the message.
const Filter *BeginCall();

} // namespace drawview::web
