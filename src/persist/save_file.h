// The save file (.dat) with its pool file (.mes): written when a save is
// asked for, read back when the tournament is resumed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "persist/kept_bytes.h"

class File;

// What an error stop's save keeps of the log and of the per-run table: the
// bytes before this call of the match loop, then the spans of the runs the
// save counts, in the order it counted them.
struct SaveRollback {
    int64_t logStart = 0;
    std::vector<ByteSpan> log;
    int64_t tableStart = 0;
    std::vector<ByteSpan> table;
    int64_t rowsStart = 0;  // the table's rows before this call
    int64_t runsKept = 0;   // the runs of this call the save counts
};

// The room a save needs, kept on the disk from the WorkDir's making on: a
// file of zeros there, given up just before a save is written, so that the
// save of an error stop still fits on a disk that the runs have filled.
constexpr const char* saveRoomFile = "tornix.riserva";
// Makes the room at `path` (in the WorkDir, seen from here); nothing when
// the disk has not that much left.
void keepSaveRoom(std::string_view path);

// Writes ..\<tournamentName>.dat, .mes and .esi from the WorkDir, and with
// `rollback` the log and the per-run table taken back to it, all put in
// place as one (a stop at any moment leaves the old save or the new one).
// Stops the program (fatalStop) when they cannot be written.
void writeSaveFile(int32_t entryCount, const SaveRollback* rollback = nullptr);
// Reads the rest of a save after its head: the remaining entries into the
// MatchList, the entries done, the option rows. Gives entryCount. A damaged
// save is refused (exit code 255) with the WorkDir removed and the save kept.
int32_t readSaveTail(File& save);
// Deletes the save, pool and side files from StartDir: a resumed
// tournament keeps them until it has written a newer save or ended.
void deleteSaveFiles();
