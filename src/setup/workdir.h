// The working directory of a tournament: its creation (the guard against a
// second tournament of the same name), the staging of the robots, the
// deletion of staged files, the clean-up, and the two stop operations.
#pragma once

#include <cstdint>

// Creates the WorkDir tournamentName in StartDir; ends the program with the
// "tournament in progress" messages when it exists or cannot be made.
void createWorkDir();
// Copies every robot into the WorkDir, preprocesses the opponents given as
// sources, fills robotArgs and testedSourceName. Ends the program on failure.
void stageRobots();

// The current directory moves only through these two: into the WorkDir and
// back to StartDir, its parent.
void enterWorkDir();
void enterStartDir();

// Deletes the file robotArgs[slot] names (without its blank), here.
void deleteStagedRobot(int16_t slot);
// Deletes the staged game and preprocessor, seen from StartDir.
void deleteStagedTools();
// Removes every staged file and the WorkDir; StartDir is current afterwards.
void cleanUpWorkDir();

// An interrupt in mid-run: closes the log, cleans up the WorkDir and ends
// the program by the signal.
[[noreturn]] void interruptStop(int sig);
// Closes the log, cleans up the WorkDir and ends with exit code 255.
[[noreturn]] void fatalStop();
// Set-up failure kinds: the command file, the save file, a robot.
enum SetupErrorKind { commandFileError = 0, saveFileError = 1, compileError = 2 };
// Prints the kind's message and ends with exit code 255; the WorkDir stays.
[[noreturn]] void setupError(int kind);
