// The files of a save put in place as one. Each is first written whole
// under its own name with ".tmp" added; then a commit record naming them is
// put in place (written beside it and renamed, so it is there whole or not
// at all), the files are renamed one by one, and the record goes. A start
// that finds the record finishes the renames: the new save, whole. A start
// that finds no record removes the files written for a save that never
// committed: the old save, whole.
#pragma once

#include <string>
#include <vector>

// The commit record's extension, beside the save's files.
constexpr const char* commitRecordExtension = ".conferma";

// For tests: called with the number of each step of a commit (0 before the
// record is written, then after the record and after every rename), where a
// kill may come. Null in the program.
using SaveStepHook = void (*)(int step);
void setSaveStepHook(SaveStepHook hook);

// Puts `base` + extension + ".tmp" in place of `base` + extension for every
// extension, in the order given. False when it could not: with the record
// not written, the files written for this save are removed and the old save
// stays; with a rename failing after it, the record stays for the next start.
bool commitSaveFiles(const std::string& base, const std::vector<std::string>& extensions);

// At a start of the tournament `base`, with no WorkDir of it: finishes a
// commit whose record is there, and removes every file that an interrupted
// save or cut-back left under a ".tmp" name (regular files only).
void finishInterruptedSave(const std::string& base);

// Removes the files of a save being written that was not committed,
// whatever they are.
void removeUncommittedSave(const std::string& base);
