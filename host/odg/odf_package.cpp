// odf_package.cpp: the zip container of an ODF document: stored mimetype, deflated parts.
#include "host/odg/odf_package.h"

#include <zlib.h>

#include <ctime>
#include <limits>

namespace drawview {

namespace {

// Builds a zip archive in memory, appending each number low byte first. Each entry's data is made
// ready before its local header is written, so the sizes and checksum go straight into that
// header. What the header held is also kept in a list, from which the central directory is written
// once all entries are out. The end record then gives that directory's size and offset.
void Put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

// Raw deflate (no zlib header), as zip's method 8 holds it.
bool Deflate(const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
    // One deflate call must do the whole job: the output is sized by deflateBound beforehand, so
    // Z_FINISH can reach Z_STREAM_END without a loop. The buffer is then cut to the bytes really
    // produced.
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

// What the central directory repeats about an entry; offset is where its local header starts in
// the output.
struct Central {
    std::string name;
    uint16_t method;
    uint32_t crc, packed, size, offset;
};

} // namespace

uint32_t PackageTime(int64_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    // 315532800 is 1980-01-01 in UTC. Years past 2107 overflow the seven-bit year field, so they
    // get the 1980 value too.
    if (unixTime < 315532800 || gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 > 2107) {
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
    }
    // Year since 1980, month and day take 7, 4 and 5 bits: 2024-03-15 gives 44, 3 and 15, or
    // 0x586F.
    uint32_t date =
        static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Seconds are halved to fit five bits, so 13:45:31 is held as 13:45:30.
    uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

bool WriteOdfPackage(const std::string &mimeType, const std::vector<PackageEntry> &entries,
                     uint32_t dosTime, std::vector<uint8_t> &out) {
    out.clear();
    std::vector<Central> central;
    std::vector<PackageEntry> all;
    all.push_back({"mimetype", std::vector<uint8_t>(mimeType.begin(), mimeType.end())});
    all.insert(all.end(), entries.begin(), entries.end());
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i < all.size(); ++i) {
        const PackageEntry &entry = all[i];
        // Checked before the casts below, as sizes and offsets have only 32 bits in the headers.
        if (entry.bytes.size() >= kLimit || out.size() >= kLimit) {
            return false;
        }
        std::vector<uint8_t> packed;
        uint16_t method = 0;
        // Only the first entry, the mimetype put in front above, stays stored.
        if (i > 0) {
            if (!Deflate(entry.bytes, packed)) {
                return false;
            }
            method = 8;
        } else {
            packed = entry.bytes;
        }
        // The checksum covers the uncompressed bytes, whatever the method.
        uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0, nullptr, 0), entry.bytes.data(), static_cast<uInt>(entry.bytes.size())));
        Central c{entry.name,
                  method,
                  crc,
                  static_cast<uint32_t>(packed.size()),
                  static_cast<uint32_t>(entry.bytes.size()),
                  static_cast<uint32_t>(out.size())};
        Put32(out, 0x04034b50); // local file header
        // Version needed to extract: 1.0 for a stored entry, 2.0 for a deflated one.
        Put16(out, method == 0 ? 10 : 20);
        Put16(out, 0x0800); // names are UTF-8
        Put16(out, method);
        Put32(out, dosTime);
        Put32(out, c.crc);
        Put32(out, c.packed);
        Put32(out, c.size);
        Put16(out, static_cast<uint32_t>(entry.name.size()));
        Put16(out, 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), packed.begin(), packed.end());
        central.push_back(c);
    }
    uint32_t start = static_cast<uint32_t>(out.size());
    for (const Central &c : central) {
        Put32(out, 0x02014b50); // central directory header
        Put16(out, 20);         // made by: MS-DOS attributes, zip 2.0
        Put16(out, c.method == 0 ? 10 : 20);
        Put16(out, 0x0800);
        Put16(out, c.method);
        Put32(out, dosTime);
        Put32(out, c.crc);
        Put32(out, c.packed);
        Put32(out, c.size);
        Put16(out, static_cast<uint32_t>(c.name.size()));
        Put16(out, 0); // extra
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        Put32(out, 0); // external attributes
        Put32(out, c.offset);
        out.insert(out.end(), c.name.begin(), c.name.end());
    }
    uint32_t size = static_cast<uint32_t>(out.size()) - start;
    Put32(out, 0x06054b50); // end of central directory
    Put16(out, 0);
    Put16(out, 0);
    // The entry count appears twice: for this disk and for the whole archive, equal in a
    // single-disk zip.
    Put16(out, static_cast<uint32_t>(central.size()));
    Put16(out, static_cast<uint32_t>(central.size()));
    Put32(out, size);
    Put32(out, start);
    Put16(out, 0);
    // The directory also counts towards the limit, so this can fail after every entry has passed;
    // out then still holds the bytes written.
    return out.size() < kLimit;
}

} // namespace drawview
