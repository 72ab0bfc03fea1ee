// output_file.h: writing an output whole or not at all, never over an input, and reporting why
// it failed.
#pragma once

#include "host/output/byte_sink.h"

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

// An output file written as its bytes are made. A new or regular file is written to a
// temporary name in its directory and renamed over path by Commit once every byte is
// written, so that a reader never sees half a file, and a failed write (a full disk, an I/O
// error) or an output given up (destroyed without Commit) leaves what was there before; the
// temporary file is removed. A replaced file keeps its permissions, and one this user may not
// write is refused. Devices, pipes and standard output ("-") have no file to replace: their
// bytes are held until Commit, so that a failed render writes nothing there either. A symlink
// is written through: its target is the file replaced. Nothing is opened until the first
// byte (or Commit), so an output that fails before it is made leaves no trace.
class OutputFile final : public ByteSink {
  public:
    explicit OutputFile(std::string path);
    ~OutputFile() override;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    bool Write(const uint8_t *data, size_t size) override;
    // Puts the whole output in place. False, with error "NAME: cannot write: REASON", when
    // any write failed or this one does.
    bool Commit(std::string &error);
    bool Failed() const { return why_ != 0; }
    // "NAME: cannot write: REASON" of the first failure ("" when none).
    std::string Error() const;
    uint64_t Size() const { return size_; }

  private:
    bool Open();
    bool Drain();
    void Fail(int why);

    std::string path_;
    std::string shown_; // the name as a message shows it
    bool opened_ = false;
    bool held_ = false; // a stream with no file to replace: the bytes wait in buffer_
    int fd_ = -1;
    std::string temporary_;
    std::string target_;
    std::vector<char> buffer_;
    uint64_t size_ = 0;
    int why_ = 0;
};

// Writes bytes to path as OutputFile does, in one piece.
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
