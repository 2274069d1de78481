// UTF-8 and UTF-16, paths and the system's error codes on Windows.
#include "platform/text_win32.h"

#include <windows.h>

#include <cerrno>

#include "platform/command_line.h"

// Converts text in two calls, one that measures the result and one that fills a string of exactly
// that length; the path functions add the exchange of separators to the text ones. Empty text
// returns early, since the system's conversions fail on a length of 0. The rest turns the system's
// error codes into errno values and compares files by their identity.
std::wstring wideText(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (n <= 0) {
        // Not UTF-8: each byte as the code page of the system reads it.
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        // No measuring call here: a byte gives at most one UTF-16 unit, so `size` units are
        // enough, and the resize cuts what double-byte characters leave over.
        const int m = MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), size);
        wide.resize(m > 0 ? static_cast<std::size_t>(m) : 0);
        return wide;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string narrowText(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::wstring widePath(std::string_view path) {
    if (path == nullDevice) return L"NUL";
    std::wstring wide = wideText(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

std::string narrowPath(std::wstring_view path) {
    std::string narrow = narrowText(path);
    for (char& c : narrow)
        if (c == '\\') c = '/';
    return narrow;
}

bool isAbsolutePath(std::string_view path) {
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (!path.empty() && separator(path[0])) return true;
    // "C:/x" passes; "C:x" does not, as it depends on the current directory of drive C.
    return path.size() >= 3 && path[1] == ':' && separator(path[2]);
}

// Call it straight after the failed call: another system call in between may replace the thread's
// last error.
int failureOfLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

bool sameFileIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    const bool volume = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber || a.dwVolumeSerialNumber == 0 ||
                        b.dwVolumeSerialNumber == 0;
    // With volumes 0 and 7 the two index halves alone decide; with 3 and 7 the answer is false
    // whatever they hold.
    return volume && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
