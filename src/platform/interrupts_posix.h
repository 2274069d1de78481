// Between the terminal and the interrupts on POSIX: the signal handler puts
// the terminal back, and key reading makes sure the handler is in place.
#pragma once

#include <csignal>

// SIGINT, SIGTERM and SIGHUP: the interrupts a wait must give way to.
sigset_t interruptSignals();
// Installs the interrupts' handler (once).
void catchInterrupts();
// Puts the terminal back in its normal mode. Safe in a signal handler.
void restoreTerminal();
// Leaves the screen for the shell: its prompt goes below everything shown.
void leaveScreen();
