// drawing_source.cpp: where the filter's reads go: bytes in memory, a file read in place, or
// standard input.
#include "host/session/drawing_source.h"

#include "host/session/host_session.h"
#include "host/text/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace drawview {

int64_t MemorySource::ReadAt(uint64_t offset, void *dest, uint32_t count) {
    if (offset >= size_) {
        return 0;
    }
    size_t n = std::min<uint64_t>(count, size_ - offset);
    if (n > 0) {
        std::memcpy(dest, data_ + offset, n);
    }
    return static_cast<int64_t>(n);
}

namespace {

// A regular file, read where it lies with pread: no copy, and no shared file position, so
// that a batch's threads could share one without a lock. The size is the one at open; a
// file that shrinks meanwhile reads as cut short.
class FileSource final : public DrawingSource {
  public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { close(fd_); }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    uint64_t Size() const override { return size_; }

    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        if (offset >= size_) {
            return 0;
        }
        size_t want = std::min<uint64_t>(count, size_ - offset);
        size_t got = 0;
        while (got < want) {
            ssize_t n = pread(fd_, static_cast<char *>(dest) + got, want - got,
                              static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error_ = errno;
                return -1;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(got);
    }

    std::string Failure() const override { return std::strerror(error_); }

  private:
    int fd_;
    uint64_t size_;
    int error_ = 0;
};

// Bytes the source owns: standard input, read whole.
class OwnedSource final : public DrawingSource {
  public:
    explicit OwnedSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void *dest, uint32_t count) override {
        return MemorySource(bytes_).ReadAt(offset, dest, count);
    }

  private:
    std::vector<uint8_t> bytes_;
};

const char *KindOf(mode_t mode) {
    return S_ISDIR(mode)    ? "a directory"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

const std::string kTooLarge = "larger than the 2 GiB a drawing can hold";

// One read of standard input into dest: the count read, 0 at its end, -1 (error set) when
// the read failed.
ssize_t ReadSome(uint8_t *dest, size_t count, std::string &error) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, dest, count);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            error = std::string("standard input: cannot read: ") + std::strerror(errno);
            return -1;
        }
    }
}

// Standard input to its end, at most one byte past the largest drawing. For a drawing, its
// first two bytes are looked at before anything else is read, so that a stream that is no
// drawing (a device that never ends, say) is refused after them.
bool ReadStandardInput(std::vector<uint8_t> &bytes, std::string &error, bool drawing) {
    bytes.clear();
    if (drawing) {
        uint8_t first[2];
        size_t have = 0;
        while (have < sizeof first) {
            ssize_t n = ReadSome(first + have, sizeof first - have, error);
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                break;
            }
            have += static_cast<size_t>(n);
        }
        std::string why;
        if (CheckLeadingBytes(first, have, why) != ReadStatus::Ok) {
            error = "standard input: " + why;
            return false;
        }
        bytes.assign(first, first + have);
    }
    try {
        constexpr size_t kChunk = 1 << 16;
        for (;;) {
            size_t have = bytes.size();
            bytes.resize(have + kChunk);
            ssize_t n = ReadSome(bytes.data() + have, kChunk, error);
            if (n < 0) {
                bytes.clear();
                return false;
            }
            bytes.resize(have + static_cast<size_t>(n));
            if (n == 0) {
                return true;
            }
            if (bytes.size() > kMaxDrawingBytes) {
                bytes.clear();
                bytes.shrink_to_fit();
                error = "standard input: " + kTooLarge;
                return false;
            }
        }
    } catch (const std::bad_alloc &) {
        bytes.clear();
        bytes.shrink_to_fit();
        error = "standard input: out of memory while reading it";
        return false;
    }
}

// Opens a regular file by name; fd is -1 and error set when it is not one.
int OpenRegular(const std::string &path, uint64_t &size, std::string &error) {
    const std::string name = Printable(path);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = name + ": cannot open: " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = name + ": cannot open: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = name + ": " + KindOf(st.st_mode) + ", not a drawing file";
        if (S_ISFIFO(st.st_mode)) {
            error += " (give it as standard input, -, to read it whole)";
        }
        close(fd);
        return -1;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxDrawingBytes) {
        error = name + ": " + kTooLarge;
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

} // namespace

std::unique_ptr<DrawingSource> OpenInput(const std::string &path, std::string &error) {
    if (path == "-") {
        std::vector<uint8_t> bytes;
        if (!ReadStandardInput(bytes, error, true)) {
            return nullptr;
        }
        return std::make_unique<OwnedSource>(std::move(bytes));
    }
    uint64_t size = 0;
    int fd = OpenRegular(path, size, error);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, size);
}

bool ReadInput(const std::string &path, std::vector<uint8_t> &bytes, std::string &error) {
    if (path == "-") {
        return ReadStandardInput(bytes, error, false);
    }
    std::unique_ptr<DrawingSource> source = OpenInput(path, error);
    if (source == nullptr) {
        return false;
    }
    bytes.assign(source->Size(), 0);
    uint64_t done = 0;
    while (done < bytes.size()) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(bytes.size() - done, 1 << 20));
        int64_t n = source->ReadAt(done, bytes.data() + done, piece);
        if (n < 0) {
            error = Printable(path) + ": cannot read: " + source->Failure();
            return false;
        }
        if (n == 0) {
            bytes.resize(done); // cut short since it was opened
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace drawview
