// The console on a terminal (ANSI sequences, termios) or on redirected
// streams. While keys are read the terminal is in non-canonical mode without
// echo; it goes back to normal around outside programs, at exit and on the
// signals that end the program (running_programs_posix.cpp).
#include "platform/console.h"

#include "platform/interrupts.h"
#include "platform/interrupts_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

bool screenIsTerminal() {
    static const bool yes = isatty(STDOUT_FILENO) == 1;
    return yes;
}

namespace {

bool keyboardIsTerminal() {
    static const bool yes = isatty(STDIN_FILENO) == 1;
    return yes;
}

struct termios normalMode;
volatile sig_atomic_t keyModeOn = 0;  // the terminal is in key mode now
bool keyModeWanted = false;           // key reading has begun in this run
int peeked = -1;                      // a byte read ahead by keyPending (redirected input)
bool inputEnded = false;

void enterKeyMode() {
    if (!keyboardIsTerminal() || keyModeOn) return;
    if (!keyModeWanted) {
        if (tcgetattr(STDIN_FILENO, &normalMode) != 0) return;
        keyModeWanted = true;
        std::atexit(restoreTerminal);
        catchInterrupts();
    }
    struct termios raw = normalMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Marked first: a signal that comes while the mode changes at worst
    // restores a terminal that was still normal, and never leaves it raw.
    keyModeOn = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) keyModeOn = 0;
}

// Restores the terminal when main returns or the program unwinds to it.
struct TerminalGuard {
    ~TerminalGuard() { restoreTerminal(); }
} terminalGuard;

bool inputReadable() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int rc;
    do rc = poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Waits for input; false when an interrupt is pending meanwhile, so that a
// prompt gives way to it instead of waiting for a key.
bool awaitInput() {
    const sigset_t interrupts = interruptSignals();
    sigset_t before;
    // Held between the look at the note and the wait, so none slips between.
    sigprocmask(SIG_BLOCK, &interrupts, &before);
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    bool input = false;
    for (;;) {
        if (pendingInterrupt()) break;
        if (ppoll(&p, 1, nullptr, &before) >= 0 || errno != EINTR) {
            input = true;
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return input;
}

int readByte() {
    unsigned char c;
    ssize_t n;
    if (!awaitInput()) return -1;
    do n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        inputEnded = true;
        return -1;
    }
    return c;
}

void screenCode(const char* code) {
    if (screenIsTerminal()) std::fputs(code, stdout);
}

}  // namespace

void restoreTerminal() {
    if (keyModeOn) {
        tcsetattr(STDIN_FILENO, TCSANOW, &normalMode);
        keyModeOn = 0;
    }
}

void clearScreen() {
    screenCode("\x1b[2J\x1b[H");
    if (screenIsTerminal()) noteScreenCleared();
}

void gotoXY(int col, int row) {
    if (!screenIsTerminal()) return;
    std::printf("\x1b[%d;%dH", row, col);
    noteCursorRow(row);
}

void clearToEndOfLine() { screenCode("\x1b[K"); }

bool keyPending() {
    if (peeked >= 0) return true;
    if (inputEnded) return false;
    enterKeyMode();
    if (!inputReadable()) return false;
    if (keyboardIsTerminal()) return true;
    // A pipe or file is readable at its end too: look at the byte itself.
    peeked = readByte();
    return peeked >= 0;
}

int readKey() {
    std::fflush(stdout);
    if (peeked >= 0) {
        int c = peeked;
        peeked = -1;
        return c;
    }
    if (inputEnded) return 0;
    enterKeyMode();
    int c = readByte();
    return c < 0 ? 0 : c;
}

void discardKeys() {
    // Redirected input is typed on purpose, every byte of it: nothing is dropped.
    if (!keyboardIsTerminal()) return;
    peeked = -1;
    enterKeyMode();
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void consoleBeforeChild() {
    std::fflush(nullptr);
    restoreTerminal();
}

void consoleAfterChild() {
    if (keyModeWanted) enterKeyMode();
}

void leaveScreen() {
    // The shell's prompt goes below everything the screen shows, not over
    // the progress line.
    if (lowestRowShown() > 0 && screenIsTerminal()) std::printf("\x1b[%d;1H\n", lowestRowShown());
    std::fflush(nullptr);
    restoreTerminal();
}
