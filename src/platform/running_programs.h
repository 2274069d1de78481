// The outside programs running now. The command runner notes each program
// it starts and forgets it once it has ended, so that a second interrupt can
// end every one of them at once instead of waiting for a game that hangs.
#pragma once

// Holds back SIGINT, SIGTERM and SIGHUP while it lives: a program started
// and noted under it can never be missed by an interrupt that comes between
// the start and the note.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    unsigned char saved_[128];  // the signal mask before, as the host keeps it
};

// Notes the process `pid` as running; forgets it again. A program is
// forgotten before it is reaped, so its number is never reused meanwhile.
// With `ownGroup` it leads a process group of its own, and whatever is done
// to it is done to the whole group. Safe from several threads at once.
void noteProgramStarted(int pid, bool ownGroup = false);
void noteProgramEnded(int pid);
// Sends SIGKILL to every program noted as running. Safe in a signal handler.
void killRunningPrograms();
// Sends `sig` to every program noted as leading a group of its own: those
// get no signal from the terminal. Safe in a signal handler.
void passSignalToGroups(int sig);
