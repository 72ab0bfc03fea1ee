// odf_package_test.cpp: the ODF package's zip bytes, and an independent reader's view of them.
#include "host/odg/odf_package.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace drawtest;
using drawview::PackageEntry;

namespace {

// Reads four bytes lowest first, as zip stores its numbers. The top byte is widened to unsigned
// before its shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int. Nothing
// checks the range: at + 3 must lie inside b.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

const std::string kMime = "application/vnd.oasis.opendocument.graphics"; // 43 bytes

TEST(OdfPackage, MimetypeComesFirstStoredAtOffset38) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(
        drawview::WriteOdfPackage(kMime, {{"content.xml", {'<', 'a', '/', '>'}}}, 0x28210000, out));
    EXPECT_EQ(U32(out, 0), 0x04034b50u);  // local header
    EXPECT_EQ(U16(out, 4), 10);           // version needed: stored
    EXPECT_EQ(U16(out, 6), 0x0800);       // UTF-8 names
    EXPECT_EQ(U16(out, 8), 0);            // stored
    EXPECT_EQ(U32(out, 10), 0x28210000u); // the time given
    EXPECT_EQ(U32(out, 14), 0xc42e039fu); // CRC-32 of the type
    // Stored data is not packed, so the packed and the plain size are both the type's 43 bytes.
    EXPECT_EQ(U32(out, 18), 43u);
    EXPECT_EQ(U32(out, 22), 43u);
    EXPECT_EQ(U16(out, 26), 8); // name length
    EXPECT_EQ(U16(out, 28), 0); // no extra field
    // The local header's fixed part is 30 bytes, so the name fills 30 to 37, the type starts at 38
    // and ends before 81 (38 + 43).
    EXPECT_EQ(std::string(out.begin() + 30, out.begin() + 38), "mimetype");
    EXPECT_EQ(std::string(out.begin() + 38, out.begin() + 81), kMime);
    EXPECT_EQ(U32(out, 81), 0x04034b50u); // the next entry follows at once
    EXPECT_EQ(U16(out, 81 + 8), 8);       // deflated
}

TEST(OdfPackage, SameEntriesGiveSameBytesAndAReaderAgrees) {
    std::vector<uint8_t> big(100000, 'x');
    std::vector<PackageEntry> entries = {{"content.xml", big}, {"META-INF/manifest.xml", {'m'}}};
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(drawview::WriteOdfPackage(kMime, entries, 0x28210000, a));
    // The time is an argument, so a second write has no clock to differ by.
    ASSERT_TRUE(drawview::WriteOdfPackage(kMime, entries, 0x28210000, b));
    EXPECT_EQ(a, b);
    EXPECT_LT(a.size(), 2000u); // deflated
    TempDir dir;
    WriteFile(dir.File("p.odg"), std::string(a.begin(), a.end()));
    // A failed assert makes python3 exit with a status other than 0; testzip reads each entry and
    // checks its CRC.
    std::string check = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                        "assert z.testzip() is None; "
                        "assert z.namelist()==['mimetype','content.xml','META-INF/manifest.xml']; "
                        "assert z.read('content.xml')==b'x'*100000; "
                        "assert z.infolist()[0].compress_type==0\" '" +
                        dir.File("p.odg") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(OdfPackage, TimesInDosForm) {
    // The high half is the date, years counted from 1980: 20 << 9 | 1 << 5 | 1 is 0x2821. The low
    // half is the time, zero at midnight UTC.
    EXPECT_EQ(drawview::PackageTime(946684800), 0x28210000u); // 2000-01-01 00:00:00
    EXPECT_EQ(drawview::PackageTime(946684800 + 13 * 3600 + 34 * 60 + 56),
              0x28210000u | 13u << 11 | 34u << 5 | 28u); // seconds in pairs
    EXPECT_EQ(drawview::PackageTime(0), 0x00210000u);    // before 1980: 1980-01-01
    EXPECT_EQ(drawview::PackageTime(-5), 0x00210000u);
}

} // namespace
