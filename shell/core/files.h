// The few file-system services the core needs: reading a file whole with a size bound, the current
// directory, and creating a folder with its parents. Paths are UTF-8 text. Implemented per platform
// under shell/platform/ (POSIX calls; Windows wide-character calls), so that the program needs no
// stream or path library for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace porthole {

// Why a file could not be read whole.
enum class FileFault {
    None,
    NotFound,        // nothing at the path, or its status could not be read
    NotRegularFile,  // a directory, device, pipe, ...
    TooLarge,        // more bytes than the bound
    Unreadable,      // there, but opening or reading it failed
};

struct FileBytes {
    FileFault fault = FileFault::None;
    std::string message;  // when fault is not None: what went wrong, naming the path
    std::string reason;   // the system's own words for the failure, when it gave any
    std::vector<std::uint8_t> bytes;

    bool ok() const { return fault == FileFault::None; }
    explicit operator bool() const { return ok(); }
};

// The whole content of the regular file at `path`, refused when it holds more than `maxBytes`
// (also when it grows past the bound while being read). Nothing is opened unless the path names
// a regular file, so a pipe or a device never blocks the caller.
FileBytes readWholeFile(const std::string& path, std::size_t maxBytes);

// Whether `path` is absolute for this system ("/x" on POSIX; "C:\x" or "\\server\share" on Windows,
// where "\x" and "C:x" still depend on the current drive or directory).
bool isAbsoluteFilePath(std::string_view path);

// The process's current directory.
Result<std::string> currentDirectory();

// Creates the directory at `path` and any missing parents; a directory already there is success.
Result<void> createDirectories(const std::string& path);

}  // namespace porthole
