// Reading a whole file, shared by the stand-in game and preprocessor.
#pragma once

#include <cstdio>
#include <string>

// Whole file as bytes; false when it cannot be opened or read (a directory
// opens but does not read).
inline bool readWhole(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
