// The console on Windows, or redirected streams. On a console the screen
// calls write ANSI sequences where the console takes them (virtual-terminal
// mode, Windows 10 on), else they use the console API; keys are read as
// console input events, which no echo shows. When standard input is a pipe
// or a file, keys are its bytes, as on POSIX.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

#include "platform/interrupts.h"
#include "platform/running_programs_win32.h"

namespace {

HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool keyboardIsConsole() {
    static const bool yes = [] {
        DWORD mode;
        return GetConsoleMode(input(), &mode) != 0;
    }();
    return yes;
}

// Virtual-terminal mode, asked for once: the ANSI sequences of the POSIX
// terminal then work as they are.
bool ansiScreen() {
    static const bool yes = [] {
        DWORD mode;
        if (!GetConsoleMode(output(), &mode)) return false;
        return SetConsoleMode(output(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return yes;
}

int peeked = -1;  // a byte read ahead by keyPending (redirected input)
bool inputEnded = false;

// The console API's view of the screen: the visible window of its buffer.
bool screenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
    std::fflush(stdout);
    return GetConsoleScreenBufferInfo(output(), &info) != 0;
}

void fillFrom(COORD from, DWORD cells) {
    DWORD written;
    FillConsoleOutputCharacterW(output(), L' ', cells, from, &written);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screenInfo(info)) FillConsoleOutputAttribute(output(), info.wAttributes, cells, from, &written);
}

// --- Keys ---

// A key press among the console's input events, the others thrown away;
// -1 when none is waiting.
int consoleKeyWaiting(bool take) {
    for (;;) {
        INPUT_RECORD event;
        DWORD count = 0;
        if (!PeekConsoleInputW(input(), &event, 1, &count) || count == 0) return -1;
        const bool key = event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
                         event.Event.KeyEvent.uChar.UnicodeChar != 0;
        if (key && !take) return event.Event.KeyEvent.uChar.UnicodeChar & 0xff;
        ReadConsoleInputW(input(), &event, 1, &count);
        if (key) return event.Event.KeyEvent.uChar.UnicodeChar & 0xff;
    }
}

// Bytes waiting in a pipe: 0 when none, -1 at its end.
int pipeWaiting() {
    DWORD available = 0;
    if (!PeekNamedPipe(input(), nullptr, 0, nullptr, &available, nullptr)) return -1;
    return available > 0 ? 1 : 0;
}

bool inputIsPipe() {
    static const bool yes = GetFileType(input()) == FILE_TYPE_PIPE;
    return yes;
}

int readInputByte() {
    unsigned char c;
    DWORD got = 0;
    if (!ReadFile(input(), &c, 1, &got, nullptr) || got == 0) {
        inputEnded = true;
        return -1;
    }
    return c;
}

// Waits for a key or a byte; -1 when an interrupt is pending meanwhile or
// the input has ended. A pipe or a file is read as it comes: the read ends
// at its end, or when the interrupts' handler cancels it.
int awaitByte() {
    const HANDLE interrupted = interruptEvent();
    for (;;) {
        if (pendingInterrupt()) return -1;
        if (!keyboardIsConsole()) return readInputByte();
        const HANDLE events[2] = {input(), interrupted};
        WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (pendingInterrupt()) return -1;
        const int key = consoleKeyWaiting(true);
        if (key >= 0) return key;
    }
}

}  // namespace

bool screenIsTerminal() {
    static const bool yes = [] {
        DWORD mode;
        return GetConsoleMode(output(), &mode) != 0;
    }();
    return yes;
}

void clearScreen() {
    if (!screenIsTerminal()) return;
    if (ansiScreen()) {
        std::fputs("\x1b[2J\x1b[H", stdout);
    } else if (CONSOLE_SCREEN_BUFFER_INFO info; screenInfo(info)) {
        const COORD top = {0, info.srWindow.Top};
        const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        fillFrom(top, static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(rows));
        SetConsoleCursorPosition(output(), top);
    }
    noteScreenCleared();
}

void gotoXY(int col, int row) {
    if (!screenIsTerminal()) return;
    if (ansiScreen()) {
        std::printf("\x1b[%d;%dH", row, col);
    } else if (CONSOLE_SCREEN_BUFFER_INFO info; screenInfo(info)) {
        const COORD at = {static_cast<SHORT>(col - 1), static_cast<SHORT>(info.srWindow.Top + row - 1)};
        SetConsoleCursorPosition(output(), at);
    }
    noteCursorRow(row);
}

void clearToEndOfLine() {
    if (!screenIsTerminal()) return;
    if (ansiScreen()) {
        std::fputs("\x1b[K", stdout);
    } else if (CONSOLE_SCREEN_BUFFER_INFO info; screenInfo(info)) {
        fillFrom(info.dwCursorPosition, static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X));
    }
}

bool keyPending() {
    if (peeked >= 0) return true;
    if (inputEnded) return false;
    catchInterrupts();
    if (keyboardIsConsole()) return consoleKeyWaiting(false) >= 0;
    if (inputIsPipe() && pipeWaiting() == 0) return false;
    // A file, or a pipe with bytes or at its end: look at the byte itself.
    peeked = readInputByte();
    return peeked >= 0;
}

int readKey() {
    std::fflush(stdout);
    if (peeked >= 0) {
        const int c = peeked;
        peeked = -1;
        return c;
    }
    if (inputEnded) return 0;
    catchInterrupts();
    const int c = awaitByte();
    return c < 0 ? 0 : c;
}

void discardKeys() {
    // Redirected input is typed on purpose, every byte of it: nothing is dropped.
    if (!keyboardIsConsole()) return;
    peeked = -1;
    FlushConsoleInputBuffer(input());
}

void consoleBeforeChild() { std::fflush(nullptr); }

void consoleAfterChild() {}

void leaveConsole() {
    if (lowestRowShown() > 0 && screenIsTerminal()) {
        gotoXY(1, lowestRowShown());
        std::fputs("\n", stdout);
    }
    std::fflush(nullptr);
}
