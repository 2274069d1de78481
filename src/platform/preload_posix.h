// Preloading on POSIX: the pieces behind preload.h, on their own for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The clock library's file name.
inline constexpr std::string_view clockLibraryName = "libtornix_clock.so";

// The absolute path of `name` beside this program's executable (a build
// tree) or in lib/tornix/ of the prefix it is installed under (bin/ beside
// lib/); nullopt when neither holds a readable file, or when the path holds a
// blank or a colon, which the loader's list of libraries cannot name.
std::optional<std::string> findOwnLibrary(std::string_view name);

// Where findOwnLibrary passed over a readable `name` because its path holds
// a blank or a colon, that path; nullopt otherwise.
std::optional<std::string> unnameableOwnLibrary(std::string_view name);

// True when `path` is a statically linked program (an ELF file that names no
// program interpreter), which no library can be preloaded into. False for a
// dynamically linked one, for a script and for anything that is not an ELF
// program or cannot be read: those may still run a dynamic program.
bool isStaticProgram(std::string_view path);

// The entries that load `library` into a program before any other and give
// it `setting` ("NAME=value"); a preload the user set stays, after it.
std::vector<std::string> preloadEnvironment(const std::string& library, const std::string& setting);
