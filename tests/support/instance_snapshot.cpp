// instance_snapshot.cpp: taking and comparing the host's parts of an instance.
#include "instance_snapshot.h"

#include <cstddef>
#include <cstring>

InstanceSnapshot::InstanceSnapshot(const VwInstance *instance, bool withHeader) {
    auto *bytes = reinterpret_cast<const uint8_t *>(instance);
    // Everything from soRtns to the end of the structure counts as the host's, so a field the
    // filter writes must be declared before soRtns or Same will report a change.
    hostPart.assign(bytes + offsetof(VwInstance, soRtns), bytes + sizeof(VwInstance));
    if (withHeader) {
        auto *h = reinterpret_cast<const uint8_t *>(&instance->s.drawingHeader);
        header.assign(h, h + sizeof(VwDrawingHeader));
    }
}

bool InstanceSnapshot::Same(const VwInstance *instance) const {
    auto *bytes = reinterpret_cast<const uint8_t *>(instance);
    // Compares raw bytes, and skips the header when the snapshot was taken without one.
    return std::memcmp(bytes + offsetof(VwInstance, soRtns), hostPart.data(), hostPart.size()) ==
               0 &&
           (header.empty() ||
            std::memcmp(&instance->s.drawingHeader, header.data(), header.size()) == 0);
}
