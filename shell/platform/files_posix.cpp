// File-system services on POSIX systems.
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace porthole {
namespace {

// With an error of 0 the reason stays empty and the message stands alone; otherwise the system's
// text is appended after a colon.
FileBytes failed(FileFault fault, std::string message, int error = 0) {
    FileBytes result;
    result.fault = fault;
    result.reason = error ? std::strerror(error) : "";
    result.message = result.reason.empty() ? std::move(message) : std::move(message) + ": " + result.reason;
    return result;
}

// Closes the descriptor on each return path of the reader. Copying is off because two owners would
// close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FileBytes readWholeFile(const std::string& path, std::size_t maxBytes) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return failed(FileFault::NotFound, "file not found: " + path, errno);
    // Checked before the open, because opening a FIFO for reading would block until a writer
    // appears.
    if (!S_ISREG(status.st_mode)) return failed(FileFault::NotRegularFile, "not a regular file: " + path);
    auto tooLarge = [&] {
        return failed(FileFault::TooLarge, "file is larger than " + std::to_string(maxBytes) + " bytes: " + path);
    };
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) return tooLarge();

    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return failed(FileFault::Unreadable, "cannot read file " + path, errno);
    // The path may have been replaced between the two looks.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return failed(FileFault::NotRegularFile, "not a regular file: " + path);

    FileBytes result;
    // One byte past the bound tells a file that grew meanwhile.
    result.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), maxBytes) + 1);
    std::size_t filled = 0;
    // With a bound of 100 and a size of 10 the buffer starts at 11 bytes: ten are filled, and the
    // next read returns 0 into the spare one. A file that reports size 0 but has content grows the
    // buffer through 1, 3, 7 and so on.
    while (true) {
        // The buffer must have room before each read: a read of zero bytes returns 0 and would
        // pass for the end of the file.
        if (filled == result.bytes.size()) {
            if (filled > maxBytes) return tooLarge();
            result.bytes.resize(std::min(maxBytes + 1, filled * 2 + 1));
        }
        ssize_t count = ::read(file.get(), result.bytes.data() + filled, result.bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return failed(FileFault::Unreadable, "cannot read file " + path, errno);
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maxBytes) return tooLarge();
    result.bytes.resize(filled);
    return result;
}

bool isAbsoluteFilePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

Result<std::string> currentDirectory() {
    std::string buffer(256, '\0');
    while (true) {
        if (::getcwd(buffer.data(), buffer.size())) {
            // Cuts the unused zero bytes, which would otherwise count as part of the string.
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return fail(std::string("cannot read the current directory: ") + std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
}

Result<void> createDirectories(const std::string& path) {
    if (path.empty()) return fail("cannot create a directory with an empty path");
    // Each parent in turn, from the root down; one already there is fine when it is a directory.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // "/a/b" gives "/a", then "/a/b". A part that ends in a slash is skipped below, which
        // covers the root, doubled slashes and a trailing one.
        std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0777) != 0) {
            // Saved first, because the stat in isDirectory may overwrite errno.
            int error = errno;
            if (error != EEXIST || !isDirectory(part))
                return fail("cannot create directory " + part + ": " +
                            std::strerror(error == EEXIST ? ENOTDIR : error));
        }
        if (end == std::string::npos) break;
    }
    return {};
}

}  // namespace porthole
