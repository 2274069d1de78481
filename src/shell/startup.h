// Start-up: the program's entry from main, which runs one tournament (or two
// phases of one) or hands a remote command to its sender.
#pragma once

// Runs the program; gives the exit code of a normal end (0). Error stops end
// the program through endProgram instead.
int tornixMain(int argc, char** argv);

// Allocates the MatchList and ValuePool blocks, zero-filled.
void allocateStorage();

// True for a new tournament, false to resume the save file found for it.
bool decideNewOrResume();
