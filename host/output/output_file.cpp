// output_file.cpp: writing an output whole or not at all, never over an input, and reporting
// why it failed.
#include "host/output/output_file.h"

#include "host/text/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace drawview {

namespace {

// The process's umask, read once before any thread can change it: new outputs get the
// permissions a plain open would give them.
mode_t ReadUmask() {
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}
const mode_t kUmask = ReadUmask();

FileIdentity Identity(const struct stat &st) {
    FileIdentity id;
    id.known = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return id;
}

// Writes all of bytes to fd; false with errno set when a write fails.
bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string DirectoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symlinks to the file it ends at, which need not exist. A relative link
// is taken from the directory of the link, as the system takes it. False with errno set.
bool FollowLinks(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        std::vector<char> link(static_cast<size_t>(st.st_size) + 2);
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            return false;
        }
        if (static_cast<size_t>(n) >= link.size()) {
            --hops; // the link changed as it was read; read it again
            continue;
        }
        std::string next(link.data(), static_cast<size_t>(n));
        target = next.empty() || next[0] == '/' ? next : DirectoryOf(target) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// The temporary name is short and fixed, so that it fits wherever the output's own name
// does, however long that is. It keeps a short extension of the output's, so that a leftover
// one (the process was killed) is still no input to a batch over the directory.
std::string TemporaryPattern(const std::string &target, size_t &suffix) {
    constexpr size_t kLongestKept = 16;
    std::string name = NameOf(target);
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    if (extension.size() > kLongestKept) {
        extension.clear();
    }
    suffix = extension.size();
    return DirectoryOf(target) + "/.drawview-XXXXXX" + extension;
}

} // namespace

FileIdentity IdentityOf(const std::string &path) {
    struct stat st {};
    int ok = path == "-" ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st);
    return ok == 0 ? Identity(st) : FileIdentity{};
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), shown_(path_ == "-" ? "standard output" : Printable(path_)) {}

OutputFile::~OutputFile() {
    // Given up before Commit: what was there before stays, and the temporary file goes.
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
    }
}

void OutputFile::Fail(int why) {
    if (why_ == 0) {
        why_ = why != 0 ? why : EIO;
    }
}

std::string OutputFile::Error() const {
    return why_ == 0 ? std::string() : shown_ + ": cannot write: " + std::strerror(why_);
}

bool OutputFile::Open() {
    opened_ = true;
    if (path_ == "-") {
        held_ = true;
        return true;
    }
    if (!FollowLinks(path_, target_)) {
        Fail(errno);
        return false;
    }
    struct stat st {};
    bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        held_ = true; // a device or a pipe: there is no file to replace, only a stream to write
        return true;
    }
    // A rename would replace a file the user may not write; refuse it as an open would.
    if (exists && access(target_.c_str(), W_OK) != 0) {
        Fail(errno);
        return false;
    }
    size_t suffix = 0;
    std::string pattern = TemporaryPattern(target_, suffix);
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back(0);
    fd_ = mkostemps(temporary.data(), static_cast<int>(suffix), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    temporary_ = temporary.data();
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~kUmask);
    if (exists && fchown(fd_, st.st_uid, st.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID); // as a copy by this user would be
    }
    if (fchmod(fd_, mode) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::Drain() {
    if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
        Fail(errno);
    }
    buffer_.clear();
    return why_ == 0;
}

bool OutputFile::Write(const uint8_t *data, size_t size) {
    constexpr size_t kChunk = 1 << 16; // the pieces a file is written in
    if ((!opened_ && !Open()) || why_ != 0) {
        return false;
    }
    size_ += size;
    if (held_ || buffer_.size() + size < kChunk) {
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }
    // A large piece (a whole PNG) goes straight to the file, not through another copy.
    if (!Drain() || !WriteAll(fd_, reinterpret_cast<const char *>(data), size)) {
        Fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string &error) {
    if (!opened_) {
        Open();
    }
    if (why_ == 0 && held_) {
        int fd = path_ == "-" ? STDOUT_FILENO : open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            Fail(errno);
        } else {
            if (!WriteAll(fd, buffer_.data(), buffer_.size())) {
                Fail(errno);
            }
            if (fd != STDOUT_FILENO && close(fd) != 0) {
                Fail(errno);
            }
        }
        buffer_.clear();
    } else if (why_ == 0) {
        Drain();
        if (close(fd_) != 0) {
            Fail(errno);
        }
        fd_ = -1;
        if (why_ == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) {
            Fail(errno);
        }
        if (why_ == 0) {
            temporary_.clear(); // it is the output now
        }
    }
    error = Error();
    return why_ == 0;
}

bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error) {
    OutputFile file(path);
    file.Write(bytes.data(), bytes.size());
    return file.Commit(error);
}

StandardOutput::StandardOutput() : buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::~StandardOutput() { Drain(); }

bool StandardOutput::Drain() {
    if (error_ == 0 && pptr() > pbase() &&
        !WriteAll(STDOUT_FILENO, pbase(), static_cast<size_t>(pptr() - pbase()))) {
        error_ = errno;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutput::xsputn(const char *s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (error_ != 0) {
            return done;
        }
        std::streamsize room = epptr() - pptr();
        if (room == 0) {
            if (!Drain()) {
                return done;
            }
            continue;
        }
        std::streamsize piece = std::min(room, n - done);
        std::memcpy(pptr(), s + done, static_cast<size_t>(piece));
        pbump(static_cast<int>(piece));
        done += piece;
    }
    return done;
}

int StandardOutput::sync() { return Drain() ? 0 : -1; }

bool StandardOutput::Finish(std::string &error) {
    if (!Drain()) {
        error = std::string("standard output: cannot write: ") + std::strerror(error_);
        return false;
    }
    return true;
}

} // namespace drawview
