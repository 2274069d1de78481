// Tournament set-up from the command file (.rob) or from the head of a save
// file (.dat): value pool, counts, robot entries, WorkDir, tools, robots and,
// for a command file, the option lines.
#pragma once

#include "persist/option_lines.h"
#include "persist/tournament_head.h"
#include "platform/files.h"

// Reads `stream` from its first byte and does the whole set-up; a save file
// is left after its head for readSaveTail. Ends the program on any failure.
void setUpTournament(File& stream, int source);
