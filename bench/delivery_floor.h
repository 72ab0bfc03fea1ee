// delivery_floor.h: the delivery floor, what any filter of a plain drawing must do: fetch the
// bytes, frame each record, choose among the item sequences the records deliver and call the
// host for each item and break. filter_bench --delivery measures it.
#pragma once

#include "drawings.h"

#include <cstdint>
#include <vector>

namespace benchhost {

// One recorded record: how many items went out while it was read, and how many breaks.
struct Delivered {
    uint8_t items;
    uint8_t breaks;
    uint16_t frame; // the frame's bytes, 2 or 4
    uint32_t body;  // the bytes after the frame that the filter took as the record's
};

// The items and breaks of each record of a plain drawing, from one translation of it.
std::vector<Delivered> RecordDelivery(const benchdraw::Authored &authored);

// The delivery floor over the drawing's bytes, for the records' deliveries; returns a sum that
// keeps its work from being left out.
uint64_t DeliveryFloor(const std::vector<uint8_t> &bytes, const std::vector<Delivered> &delivered);

} // namespace benchhost
