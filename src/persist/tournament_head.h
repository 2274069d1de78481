// The head of a tournament's file: the rows a command file (.rob) begins
// with, and the rows a save (.dat) begins with, its mark and mode before
// the same counts and robot entries. The save's writer (save_file) writes
// the mark defined here.
#pragma once

#include "platform/files.h"

// Where a tournament's set-up reads it from: a command file, or the head of
// a save that resumes it.
enum SetupSource { fromCommandFile = 0, fromSaveFile = 1 };

// The first row of every save this program writes.
constexpr int saveFileMark = 9;

// Reads the head of `stream` from its first byte into the record: for a
// save its mark and mode rows, then the robot count, the match count and the
// robot entries. Ends the program on any fault, before anything is made.
void readTournamentHead(File& stream, int source);
// The last row of a two-phase save's head, read once the set-up has staged
// the robots.
void readSaveHeadEnd(File& stream);
