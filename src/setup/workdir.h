// The working directory of a tournament: its creation (the guard against a
// second tournament of the same name), the staging of the robots, the
// deletion of staged files, the clean-up, and the two stop operations.
#pragma once

#include <cstdint>
#include <string>

// The file that marks a directory as a running tournament's WorkDir.
constexpr const char* workDirMark = "tornix.run";

// Creates the WorkDir tournamentName in StartDir with its mark; ends the
// program with the "tournament in progress" messages when it exists, and
// with the reason when it cannot be made.
void createWorkDir();
// Copies every robot into the WorkDir, preprocesses the opponents given as
// sources, fills robotArgs and testedSourceName. Ends the program on failure.
void stageRobots();

// The current directory moves only through these two: into the WorkDir and
// back to StartDir, its parent.
void enterWorkDir();
void enterStartDir();

// The file robotArgs[slot] names, without its blank.
std::string robotFileName(int slot);
// Deletes the file robotArgs[slot] names (without its blank), here.
void deleteStagedRobot(int16_t slot);
// Deletes the staged game and preprocessor, seen from StartDir.
void deleteStagedTools();
// Removes every staged file and the WorkDir; StartDir is current afterwards.
void cleanUpWorkDir();

// An interrupt in mid-run: closes the log, cleans up the WorkDir and ends
// the program by the signal.
[[noreturn]] void interruptStop(int sig);
// Removes the WorkDir this run made, whatever it holds, when a set-up stops
// before the match loop; a WorkDir that was there before is never touched.
void abandonWorkDir();
// Runs the error stop action (see setErrorStopAction), closes the log,
// cleans up the WorkDir and ends with exit code 255.
[[noreturn]] void fatalStop();
// The action fatalStop takes once before its clean-up, while the WorkDir is
// still current: the match loop's error save. nullptr for none.
void setErrorStopAction(void (*action)());
// Ends the program with `code`, or by the interrupt that is pending.
[[noreturn]] void endStop(int code);
// Set-up failure kinds: the command file, the save file, a robot.
enum SetupErrorKind { commandFileError = 0, saveFileError = 1, compileError = 2 };
// Prints the kind's message and ends with exit code 255; the WorkDir stays.
[[noreturn]] void setupError(int kind);
