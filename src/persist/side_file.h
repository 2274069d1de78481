// The side file (<tournamentName>.esi) beside a save: what a save of this
// program keeps beyond the .dat and .mes, whose bytes stay as they always
// were: the switches the save keeps (persist/kept_switches), the clock of the
// next game run, how much of the log and of the per-run table the save
// counts, the runs played of an interleaved schedule, and the per-value
// tallies, so that a resumed tournament goes on counting where it stopped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "persist/kept_switches.h"

// The side file's extension.
constexpr const char* sideFileExtension = ".esi";

// The side file's text for the tallies of the tournament record, marked
// with `entriesDoneRow`, row 12 of its save (the entries done, and one more
// for an interleaved save: persist/save_file), so that it cannot pass for
// another save's.
std::string sideFileText(int32_t entriesDoneRow);
// The same with the head rows `rows` in place of the program's own (keptRows).
std::string sideFileText(int32_t entriesDoneRow, std::span<const KeptRow> rows);
// Writes that text to `path` in text mode and forces it to the disk; the
// caller renames it into place. False when it could not be written.
bool writeSideFile(const std::string& path, int32_t entriesDoneRow);
// On a resume, with StartDir current and the pool loaded: reads the side
// file of the save whose row 12 is `entriesDoneRow` into the
// tournament record. Without a file the tallies start empty, and a line
// says so unless quiet. A damaged file, or one of another save, is refused like a damaged
// save: the WorkDir is removed, the save kept, exit code 255.
// `entriesSaved` is the number of entries the save file lists, which an
// interleaved save's runs per entry must match.
void readSideFile(int32_t entriesDoneRow, int32_t entriesSaved = -1);
// The same with the head rows `rows` in place of the program's own.
void readSideFile(int32_t entriesDoneRow, int32_t entriesSaved, std::span<const KeptRow> rows);
// Deletes the side file of the tournament's save, here (StartDir).
void deleteSideFile();
