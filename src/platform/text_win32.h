// Between the program's paths and texts (UTF-8, "/" separators) and the wide
// API of Windows (UTF-16, "\" separators). Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// `path` for the wide API: UTF-16, every "/" a "\", the null device as NUL.
std::wstring widePath(std::string_view path);
// UTF-16 text as UTF-8, unchanged otherwise.
std::string narrowText(std::wstring_view text);
// A path the wide API gave, as the program names paths ("/" separators).
std::string narrowPath(std::wstring_view path);
// Text as UTF-16: each piece between "/" and "\" as UTF-8 when it is valid
// UTF-8, else in the system's code page (as a command file written on
// Windows names its files).
std::wstring wideText(std::string_view text);
// True when `path` ("/" or "\" separators) names its place without the
// current directory: a drive and a separator, or a separator first.
bool isAbsolutePath(std::string_view path);
// `arg` appended to a command line as the C runtime's parser reads it back:
// quoted when it holds a blank, a tab or a quote or is empty, its
// backslashes doubled before a quote and before the closing one.
void appendQuotedArgument(std::wstring& line, const std::wstring& arg);
// An errno-style code for the system's last error, as the file layer reports it.
int failureOfLastError();
// True when the two handles' files are one file: the same index on the same
// volume. A volume given as 0 is one the system did not name (wine gives it
// so for a handle opened under a name since renamed), and matches any.
bool sameFileIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);
