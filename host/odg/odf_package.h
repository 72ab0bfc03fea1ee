// odf_package.h: the zip container of an ODF document, written deterministically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawview {

// One member of the package: its name inside the zip and its bytes.
struct PackageEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Writes an ODF package: "mimetype" first, stored uncompressed and without extra fields, as
// office suites recognise a package by its first bytes; every other entry deflated. Every
// entry carries the same time (the DOS form of dosTime, which PackageTime gives), so the same
// document gives the same bytes. Returns false only when an entry is too large for a zip
// without its 64-bit extension (4 GiB), which the output bounds never reach.
bool WriteOdfPackage(const std::string &mimeType, const std::vector<PackageEntry> &entries,
                     uint32_t dosTime, std::vector<uint8_t> &out);

// The DOS date and time (high and low 16 bits) of a Unix time, in UTC; times before 1980,
// which DOS cannot hold, give 1980-01-01 00:00.
uint32_t PackageTime(int64_t unixTime);

} // namespace drawview
