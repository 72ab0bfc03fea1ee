// host_file.cpp: the memory host file's read, seek and tell.
#include "host_file.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// The cast holds because row is the first member of MemoryHostRow; the pointer must come from
// MemoryHostFile::host().
MemoryHostFile *Self(VwHostFile *file) { return reinterpret_cast<MemoryHostRow *>(file)->owner; }

int32_t VW_CDECL MemRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    MemoryHostFile *f = Self(file);
    ++f->reads;
    // With failReadAt 3, read 3 fails; with failReadsFromThen as well, so does every read from 3
    // on.
    bool fail = f->failReadAt != 0 &&
                (f->reads == f->failReadAt || (f->failReadsFromThen && f->reads > f->failReadAt));
    // A seek may leave the position past the end; that counts as 0 bytes available instead of
    // wrapping around.
    uint32_t available =
        f->position < f->data.size() ? static_cast<uint32_t>(f->data.size()) - f->position : 0;
    uint32_t n = std::min(count, available);
    int32_t result = 0;
    if (fail) {
        // A failing read can still hand over some bytes, and the position moves on by them.
        n = std::min(n, f->failedReadDelivers);
        result = 1;
    }
    if (n > 0) {
        std::memcpy(dest, f->data.data() + f->position, n);
    }
    f->position += n;
    *delivered = n;
    // Only the reported count changes; the bytes copied and the position still follow n.
    if (f->overReportAt != 0 && f->reads == f->overReportAt) {
        *delivered = f->overReportCount;
    }
    f->Log({'r', count, 0, result, *delivered, f->position});
    return result;
}

int32_t VW_CDECL MemSeek(VwHostFile *file, uint16_t whence, int32_t offset) {
    MemoryHostFile *f = Self(file);
    ++f->seeks;
    int32_t result = 0;
    if (f->failSeekAt != 0 && f->seeks == f->failSeekAt) {
        result = 1;
    } else if (whence == 0) {
        f->position = static_cast<uint32_t>(offset);
    } else if (whence == 2) {
        // The sum is taken in 64 bits so that a negative offset counts back from the end: size 100
        // and offset -10 give 90.
        f->position = static_cast<uint32_t>(static_cast<int64_t>(f->data.size()) + offset);
    } else {
        result = 1; // the filter passes no other
        ++f->otherWhenceSeeks;
        if (f->onOtherWhence != nullptr) {
            f->onOtherWhence(whence);
        }
    }
    f->Log({'s', offset, whence, result, 0, f->position});
    return result;
}

int32_t VW_CDECL MemTell(VwHostFile *file, uint32_t *position) {
    MemoryHostFile *f = Self(file);
    ++f->tells;
    int32_t result = 0;
    if (f->failTellAt != 0 && f->tells == f->failTellAt) {
        // On failure *position is left unwritten.
        result = 1;
    } else {
        *position = f->position;
    }
    f->Log({'t', 0, 0, result, 0, f->position});
    return result;
}

} // namespace

MemoryHostFile::MemoryHostFile(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    row.row.entry0 = nullptr;
    row.row.read = &MemRead;
    row.row.entry2 = nullptr;
    row.row.seek = &MemSeek;
    row.row.tell = &MemTell;
    // The routines find their way back through this address, so the object must stay where it was
    // built.
    row.owner = this;
}

std::string MemoryHostFile::CallLog() const {
    std::ostringstream out;
    for (const Call &c : calls) {
        out << c.op << ' ' << c.argument << ' ' << c.whence << ' ' << c.result << ' ' << c.delivered
            << ' ' << c.positionAfter << '\n';
    }
    return out.str();
}
