// The interrupts: the user's Ctrl-C, or the system asking the program to end.
// While they are deferred (the match loop, its WorkDir in use) they are noted
// instead of ending the program at once, so that it can remove its working
// directory first; a second one ends every outside program at once.
#pragma once

// One interrupt. Which one it is the platform alone reads; a default-made
// Interrupt (kind 0) is no interrupt, and tests false.
struct Interrupt {
    int kind = 0;  // the platform's own number for it; 0 for none
    explicit operator bool() const { return kind != 0; }
    bool operator==(const Interrupt&) const = default;
};

void deferInterrupts(bool on);
// The interrupt noted while interrupts were deferred, or none.
Interrupt pendingInterrupt();
// The exit code of a program ended by `interrupt`, as the system's shells report it.
int interruptExitCode(Interrupt interrupt);
// Ends the process by `interrupt` as the system ends a program that takes
// no interrupt of its own, the console restored first.
[[noreturn]] void endProcessByInterrupt(Interrupt interrupt);

// A write to a closed pipe or past the file-size limit fails like any other
// write, to be reported on the program's own error paths, instead of ending
// the program on the spot with nothing cleaned up. Programs started from
// here are not affected.
void ignoreBrokenWrites();
