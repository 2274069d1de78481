// Files the program appends to (the log, the per-run table) taken back to
// what a save counts: written anew beside their final name, never cut in
// place, so that a stop at any moment leaves the old file or the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes begin to end (not included) of a file.
struct ByteSpan {
    int64_t begin = 0;
    int64_t end = 0;
};

// Adds `span` at the end of `spans`, joining it to the last one when it
// follows it directly, so that runs kept in file order take one span.
void addSpan(std::vector<ByteSpan>& spans, ByteSpan span);

// Writes to `to` the first `prefix` bytes of `from`, then the bytes of each
// span in the order given, and forces them to the disk. False when `from`
// is shorter than they need or `to` cannot be written (then removed).
bool writeKeptBytes(const std::string& from, const std::string& to, int64_t prefix, const std::vector<ByteSpan>& spans);

// The same for a table of CR LF rows whose first field is the row's number:
// the rows of the spans are numbered anew from `firstNumber` on. Gives the
// rows written after the prefix in `rows`, and the length of `to` in
// `bytes` (a number may take more or fewer digits than the row had).
bool writeKeptRows(const std::string& from, const std::string& to, int64_t prefix, const std::vector<ByteSpan>& spans,
                   int64_t firstNumber, int64_t& rows, int64_t& bytes);

// Cuts `path` back to its first `length` bytes through `path` + ".tmp" and a
// rename, when it is longer. False when that fails (the file stays as it was).
bool cutBackTo(const std::string& path, int64_t length);

// How a file a save counts `length` bytes of stands against them.
enum class KeptShape {
    whole,    // at least that long, and those bytes end a line (or are none)
    missing,  // no such file
    shorter,  // shorter than that
    midLine,  // the bytes kept end inside a line
};
KeptShape keptShape(const std::string& path, int64_t length);
