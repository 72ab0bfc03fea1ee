// groups.cpp: groups and spans, closed by counting the finished objects they announced.
#include "translate/translate.h"

#include <cstring>

namespace {

enum : uint16_t { ClosedAtTop = 3, ClosedOpeningSpan = 1 };

// A kind-27 group's close opens a span over the next objects that finish at the
// top level, bracketed by item 0x10a with 1 here and 0 at that span's close.
void KindTwentySevenClose(VwInstance *instance, int16_t level) {
    VwInstanceOwn &s = instance->s;
    s.save.groupLevel = static_cast<int16_t>(level - 1); // not counted against anything
    if (!SpanLevelOpen(instance)) {
        return; // no room for the span: the group is closed and nothing more goes out
    }
    EmitValueItem(instance, false, VW_ITEM_GROUP_CLOSED, ClosedOpeningSpan);
    EmitValueItem(instance, true, VW_ITEM_SPAN_STATE, 1);
    int16_t top = s.save.spanTop;
    s.save.spanStateLevel = top;
    const VwPendingSpan &span = s.pendingSpan;
    s.save.spanObjectsLeft[top] = span.objectCount;
    EmitBracket(instance, VW_ITEM_SPAN_BEGIN, span.bounds, span.entryCount, span.entries);
}

} // namespace

void EmitBracket(VwInstance *instance, uint16_t code, const int16_t box[4], int16_t count,
                 const VwTransformEntry *entries) {
    VwInstanceOwn &s = instance->s;
    const VwBracketHeader header = {12, box[0], box[1], box[2], box[3], count};
    std::memcpy(s.itemBuffer, &header, sizeof header);
    size_t entryBytes = sizeof(VwTransformEntry) * static_cast<size_t>(count);
    if (entryBytes != 0) { // most brackets carry none
        std::memcpy(s.itemBuffer + sizeof header, entries, entryBytes);
    }
    EmitDrawItem(instance, code, static_cast<uint16_t>(sizeof header + entryBytes), s.itemBuffer);
}

bool GroupLevelOpen(VwInstance *instance) {
    int16_t level = GroupLevelOf(instance);
    if (level + 1 >= kGroupLevels) {
        return false;
    }
    instance->s.save.groupLevel = static_cast<int16_t>(level + 1);
    return true;
}

bool SpanLevelOpen(VwInstance *instance) {
    int16_t top = SpanTopOf(instance);
    if (top + 1 >= kSpanLevels) {
        return false;
    }
    instance->s.save.spanTop = static_cast<int16_t>(top + 1);
    return true;
}

void GroupObjectCount(VwInstance *instance) {
    VwInstanceOwn &s = instance->s;
    // Each pass counts one finished object: the caller's, or a group or span that
    // the pass before closed. Closes cascade outward, innermost first.
    for (;;) {
        int16_t level = GroupLevelOf(instance);
        if (level >= 0) {
            // Inside a group: the object is one of its members.
            uint8_t &left = s.save.groupMembersLeft[level];
            left = static_cast<uint8_t>(left - 1); // a count of 0 wraps: 256 members
            if (left != 0) {
                return;
            }
            const VwGroupFrame &frame = s.save.groupFrames[level];
            if (frame.kind == KindGroup17) {
                EmitDrawItem(instance, VW_ITEM_GROUP_MARK, 0, nullptr);
            }
            EmitDrawItem(instance, VW_ITEM_GROUP_END, 0, nullptr);
            if (level == 0 && frame.kind == KindGroup17) {
                // A top-level kind-17 group gives its own fill and pen back to what
                // follows it; the pen width stays the members'.
                s.currentFill.style = frame.fillStyle;
                s.currentFill.colour = frame.fillColour;
                s.currentFill.hatch = 0;
                EmitFill(instance);
                s.currentPen.colour = frame.penColour;
                s.currentPen.style = frame.penStyle;
                EmitPen(instance);
            }
            if (frame.kind == KindGroup27) {
                KindTwentySevenClose(instance, level);
                return;
            }
            if (level == 0) {
                EmitValueItem(instance, false, VW_ITEM_GROUP_CLOSED, ClosedAtTop);
            }
            s.save.groupLevel = static_cast<int16_t>(level - 1);
            continue;
        }
        // At the top level: the object counts against the innermost span.
        int16_t top = SpanTopOf(instance);
        if (top < 0) {
            return;
        }
        uint16_t &left = s.save.spanObjectsLeft[top];
        left = static_cast<uint16_t>(left - 1); // a count of 0 wraps: 65,536 objects
        if (left != 0) {
            return;
        }
        EmitDrawItem(instance, VW_ITEM_SPAN_END, 0, nullptr);
        if (top == s.save.spanStateLevel) {
            EmitValueItem(instance, true, VW_ITEM_SPAN_STATE, 0);
            s.save.spanStateLevel = -1;
        }
        s.save.spanTop = static_cast<int16_t>(top - 1);
    }
}
