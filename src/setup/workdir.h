// The working directory of a tournament: its creation (the guard against a
// second tournament of the same name), the staging of the robots, the
// deletion of staged files, and the clean-up it registers for the stops.
#pragma once

#include <cstdint>
#include <string>

// The file that marks a directory as a running tournament's WorkDir.
constexpr const char* workDirMark = "tornix.run";

// Creates the WorkDir tournamentName in StartDir with its mark, whose lock
// it holds until the clean-up; ends the program with the "tournament in
// progress" messages when a running tournament's WorkDir or a directory
// without a mark is there, and with the reason when it cannot be made.
void createWorkDir();
// From StartDir: a WorkDir of tournamentName whose mark nobody holds was left
// by a tournament that no longer runs (killed, or its machine went down).
// What its runs left running is ended, and it is removed with a line that
// says so; the result tells whether it went. One that cannot be removed
// whole ends the program, naming the file that would not go, with its mark
// kept for the next start; anything else of that name is left alone.
bool removeDeadWorkDir();
// Ends the program with the "tournament in progress" messages when
// anything of tournamentName is there: called once a dead WorkDir has gone,
// before anything of the tournament's save is touched.
void refuseLiveWorkDir();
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
// Removes every staged file and the WorkDir, its mark first (a command sent
// from then on takes itself back); StartDir is current afterwards. A WorkDir
// this run made goes whole, whatever the runs left in it.
void cleanUpWorkDir();

// Removes the WorkDir this run made, whatever it holds, when a set-up stops
// before the match loop; a WorkDir that was there before is never touched.
void abandonWorkDir();
