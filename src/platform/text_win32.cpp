// UTF-8 and UTF-16, paths and the system's error codes on Windows.
#include "platform/text_win32.h"

#include <windows.h>

#include <cerrno>
#include <optional>

#include "platform/command_line.h"

namespace {

// `text` as UTF-16 from `codePage`, empty when it does not convert (UTF-8
// is taken only when every byte of it is valid).
std::optional<std::wstring> fromCodePage(UINT codePage, std::string_view text) {
    if (text.empty()) return std::wstring();
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n);
    return wide;
}

// A piece in UTF-8 when it is valid UTF-8, else in the system's code page.
std::wstring wideOfPiece(std::string_view piece) {
    if (std::optional<std::wstring> wide = fromCodePage(CP_UTF8, piece)) return *wide;
    return fromCodePage(CP_ACP, piece).value_or(std::wstring());
}

// Whether the system's code page has one byte per character, so that no
// byte of a character is a "/" or a "\".
bool codePageOfSingleBytes() {
    CPINFO info = {};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

}  // namespace

// Names come as UTF-8 (the command line, names made here) or in the
// system's code page (a command file written by a Windows editor), and a
// path may join both: each of its pieces between separators is read as
// UTF-8 when it is valid UTF-8, else in the system's code page.
std::wstring wideText(std::string_view text) {
    if (std::optional<std::wstring> wide = fromCodePage(CP_UTF8, text)) return *wide;
    if (!codePageOfSingleBytes()) return fromCodePage(CP_ACP, text).value_or(std::wstring());
    std::wstring wide;
    while (!text.empty()) {
        const std::size_t separator = text.find_first_of("/\\");
        wide += wideOfPiece(text.substr(0, separator));
        if (separator == std::string_view::npos) break;
        wide += static_cast<wchar_t>(text[separator]);
        text.remove_prefix(separator + 1);
    }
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

void appendQuotedArgument(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}
