// The outside programs running now. The command runner notes each program
// it starts and forgets it once it has ended, so that a second interrupt can
// end every one of them at once instead of waiting for a game that hangs.
#pragma once

#include <cstdint>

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
