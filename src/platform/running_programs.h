// The outside programs running now. The command runner notes each program
// it starts and forgets it once it has ended, so that a second interrupt can
// end every one of them at once instead of waiting for a game that hangs.
#pragma once

#include <cstdint>
#include <string_view>

// A running program as the system names it to end it: its process (POSIX),
// or the job that holds its run's processes (Windows).
using ProgramId = std::intptr_t;

// Holds back the interrupts while it lives: a program started and noted
// under it can never be missed by an interrupt that comes between the start
// and the note.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    alignas(8) unsigned char saved_[128];  // what the host holds back before, as it keeps it
};

// Notes `program` as running; forgets it again. A program is forgotten
// before the system lets go of it, so its number is never reused meanwhile.
// With `wholeRun` it and every process it starts are one run, which every
// stop ends whole and our interrupts reach. Safe from several threads at once.
void noteProgramStarted(ProgramId program, bool wholeRun = false);
void noteProgramEnded(ProgramId program);
// Ends every program noted as running, at once. Safe in an interrupt handler.
void killRunningPrograms();
// The exit code Windows gives a program ended by Ctrl-C: there, a program
// that Tornix ends is given it too, and it is an interrupt's exit code.
constexpr uint32_t windowsInterruptedCode = 0xC000013AU;

// Notes the process group of every whole run started from now on in the
// file `path` too (a new file; "" changes nothing), so that a start that
// finds this process's WorkDir after it was killed can end what it left
// running. Only on the host's files; where a job ends every program with
// this process (Windows), nothing is noted.
void recordProgramsIn(std::string_view path);
// Ends every process of the groups that the record `record` names which
// still runs with its current directory in `directory`, and waits a little
// for them to go. Nothing when there is no record.
void endRecordedPrograms(std::string_view record, std::string_view directory);
