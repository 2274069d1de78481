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
// MatchList, the entries done, the option rows. Gives entryCount. Stops the
// program on a damaged save; deletes the save only once nothing can stop the
// resume any more.
int32_t readSaveTail(File& save);
