// output_file.h: writing an output whole or not at all, never over an input, and reporting why
// it failed.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace drawview {

// A file's identity: its device and inode, symlinks followed.
struct FileIdentity {
    bool known = false; // false: it does not exist, or cannot be looked at
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity &other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// The identity of a named file, or of standard input for "-".
FileIdentity IdentityOf(const std::string &path);

// Writes bytes to path, or to standard output for "-". A new or regular file is written to
// a temporary name in its directory and renamed over path once every byte is written, so
// that a reader never sees half a file and a failed write (a full disk, an I/O error)
// leaves what was there before; the temporary file is removed. A replaced file keeps its
// permissions, and one this user may not write is refused. Devices and pipes are written in place,
// and a symlink is written through: its target is the file replaced. On failure, error reads "NAME:
// cannot write: REASON".
bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);

// Standard output for text written a piece at a time (dump), with every write checked. After
// the first failure it takes nothing more, so that an ostream over it goes bad at once.
class StandardOutput final : public std::streambuf {
  public:
    StandardOutput();
    ~StandardOutput() override;
    StandardOutput(const StandardOutput &) = delete;
    StandardOutput &operator=(const StandardOutput &) = delete;
    // Writes what is buffered; false and error ("standard output: cannot write: REASON")
    // when any write failed.
    bool Finish(std::string &error);
    bool Failed() const { return error_ != 0; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

  private:
    bool Drain();
    std::vector<char> buffer_;
    int error_ = 0;
};

} // namespace drawview
