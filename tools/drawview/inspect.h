// inspect.h: drawview check, info and text: what drawings are, read without rendering them.
#pragma once

#include <string>
#include <vector>

namespace drawview {

struct InspectRequest {
    std::string filter;
    std::vector<std::string> inputs; // drawings, directories of them, or - (standard input)
    bool json = false;
};

// Each returns the process's exit status: 0 when every drawing is whole, 1 when any is
// damaged, not a drawing or unreadable.
int CheckFilesCommand(const InspectRequest &request);
int InfoCommand(const InspectRequest &request);
int TextCommand(const InspectRequest &request);

} // namespace drawview
