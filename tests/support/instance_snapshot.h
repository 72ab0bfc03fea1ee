// instance_snapshot.h: a copy of what the host owns in an instance, to check that the filter left
// it alone, for the tests and the fuzz targets alike.
#pragma once

#include "interface/instance.h"

#include <cstdint>
#include <vector>

// The host's part of the instance (the routine slots and the user values) and, once the section
// start has delivered it, the drawing header.
struct InstanceSnapshot {
    std::vector<uint8_t> hostPart;
    std::vector<uint8_t> header; // empty when taken without it

    explicit InstanceSnapshot(const VwInstance *instance, bool withHeader = true);
    bool Same(const VwInstance *instance) const;
};
