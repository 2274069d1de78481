// The save file (.dat) with its pool file (.mes): written when a save is
// asked for, read back when the tournament is resumed.
#pragma once

#include <cstdint>

class File;

// Writes ..\<tournamentName>.dat and ..\<tournamentName>.mes from the
// WorkDir, each complete or not at all. Stops the program (fatalStop) when
// either cannot be written.
void writeSaveFile(int32_t entryCount);
// Reads the rest of a save after its head: the remaining entries into the
// MatchList, the entries done, the option rows. Gives entryCount. A damaged
// save is refused (exit code 255) with the WorkDir removed and the save kept.
int32_t readSaveTail(File& save);
// Deletes the save and pool files from StartDir: a resume consumes them once
// nothing can stop it any more (after the log set-up).
void deleteSaveFiles();
