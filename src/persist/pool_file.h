// The pool's files: <tournamentName>.mem, the values a tournament starts
// from, and .mes, the pool a save keeps; one value a line.
#pragma once

// Appends every value of tournamentName + ".mem" (".mes" when resuming) to
// the pool. Ends the program when the file is missing or not a regular file,
// empty, holds a value of more than 20 characters, a NUL byte, a "<", ">",
// "|" or backslash, more than 40 distinct values or more values than the
// pool has slots.
void loadValueFile(bool resume);
// Sorts the pool and writes it, one value a line, to `path`. False when the
// file cannot be created or written.
bool writeValueLines(const char* path);
