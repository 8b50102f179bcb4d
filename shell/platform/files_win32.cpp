// File-system services on Windows, through the wide-character calls.
#include "core/files.h"

#include <windows.h>

#include <algorithm>

#include "win32/wide_text.h"

namespace porthole {
namespace {

using win32::errorText;
using win32::narrow;
using win32::widen;

FileBytes failed(FileFault fault, std::string message, DWORD error = ERROR_SUCCESS) {
    FileBytes result;
    result.fault = fault;
    result.reason = error != ERROR_SUCCESS ? errorText(error) : "";
    result.message = result.reason.empty() ? std::move(message) : std::move(message) + ": " + result.reason;
    return result;
}

// Closes the file handle on each return path. The empty value is INVALID_HANDLE_VALUE, which
// CreateFileW returns on failure, not null.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDirectory(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // look like a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the parts below the root begin: after "C:\", after "\\server\share\" (or "\\?\C:\"), after a
// leading separator, else 0.
std::size_t rootLength(const std::string& path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        std::size_t at = 2;
        // Skips two parts with their separators: in "\\server\share\dir" the position goes from 2
        // to 9 to 15, where "dir" begins.
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !isSeparator(path[at])) ++at;
            if (at < path.size()) ++at;
        }
        return at;  // "\\?\C:\" alike: the prefix, then the drive
    }
    // "C:\a" gives 3 and "C:a" gives 2.
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    // front() needs a path that is not empty; createDirectories has turned the empty one away
    // before it asks.
    return isSeparator(path.front()) ? 1 : 0;
}

}  // namespace

FileBytes readWholeFile(const std::string& path, std::size_t maxBytes) {
    const std::wstring wide = widen(path);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (path.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes))
        return failed(FileFault::NotFound, "file not found: " + path, path.empty() ? ERROR_SUCCESS : GetLastError());
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return failed(FileFault::NotRegularFile, "not a regular file: " + path);
    auto tooLarge = [&] {
        return failed(FileFault::TooLarge, "file is larger than " + std::to_string(maxBytes) + " bytes: " + path);
    };
    // The size comes in two 32-bit halves: high 1 and low 0 mean 4294967296 bytes. It is compared
    // with the bound in 64 bits, before the cast to size_t below.
    const ULONGLONG size = (ULONGLONG(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (size > maxBytes) return tooLarge();

    // Sharing read, write and delete lets the open succeed while another program has the file open
    // for writing. The file can therefore change during the read, and the loop below counts for
    // itself.
    Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return failed(FileFault::Unreadable, "cannot read file " + path, GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return failed(FileFault::NotRegularFile, "not a regular file: " + path);

    FileBytes result;
    // One byte past the bound tells a file that grew meanwhile.
    result.bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == result.bytes.size()) {
            if (filled > maxBytes) return tooLarge();
            // Grows to twice the filled size plus one, but at most one byte past the bound: with a
            // bound of 100, 11 becomes 23, and 60 becomes 101.
            result.bytes.resize(std::min(maxBytes + 1, filled * 2 + 1));
        }
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB and the loop fetches
        // the rest.
        DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - filled, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(file.get(), result.bytes.data() + filled, wanted, &count, nullptr))
            return failed(FileFault::Unreadable, "cannot read file " + path, GetLastError());
        // A successful read of zero bytes is the end of the file; the spare byte ensures that zero
        // was not what was asked for.
        if (count == 0) break;
        filled += count;
    }
    if (filled > maxBytes) return tooLarge();
    result.bytes.resize(filled);
    return result;
}

bool isAbsoluteFilePath(std::string_view path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
    // "C:a" depends on the drive's current directory and "\a" on the current drive, so neither
    // counts as absolute.
    return path.size() >= 3 && path[1] == ':' && isSeparator(path[2]) &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

Result<std::string> currentDirectory() {
    // Asked without a buffer, the call returns the length with the closing null, but on success
    // without it: for "C:\ab" first 6, then 5. A result below the buffer's length therefore means
    // that the path fitted.
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    while (length != 0) {
        std::wstring buffer(length, L'\0');
        DWORD written = GetCurrentDirectoryW(length, buffer.data());
        if (written == 0) break;
        if (written < length) return narrow(std::wstring_view(buffer.data(), written));
        length = written;  // it grew meanwhile: the size it needs now
    }
    return fail("cannot read the current directory: " + errorText(GetLastError()));
}

Result<void> createDirectories(const std::string& path) {
    if (path.empty()) return fail("cannot create a directory with an empty path");
    // Each parent below the root in turn; one already there is fine when it is a directory.
    for (std::size_t at = rootLength(path); at <= path.size(); ++at) {
        // The end of the path counts as a separator, so the last part is created too. For "C:\a\b"
        // the scan starts at 3 and creates "C:\a" at 4 and "C:\a\b" at 6.
        if (at != path.size() && !isSeparator(path[at])) continue;
        // Nothing new ends here: the path is at its root, or has a doubled or trailing separator.
        // "C:\" alone thus succeeds without creating anything.
        if (at == 0 || isSeparator(path[at - 1])) continue;
        const std::wstring part = widen(std::string_view(path).substr(0, at));
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS && isDirectory(part)) continue;
        // Something other than a directory has the name, so the message says that instead of
        // "already exists".
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_DIRECTORY;
        // A drive or share that is there but refuses the creation of itself.
        if (error == ERROR_ACCESS_DENIED && isDirectory(part)) continue;
        return fail("cannot create directory " + path.substr(0, at) + ": " + errorText(error));
    }
    return {};
}

}  // namespace porthole
