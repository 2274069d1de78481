// The console's part that calls no system: text to the screen and its
// streams, and where the screen stands, which both systems' consoles keep
// the same way.
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Where the screen stands on a terminal, from the first placement on: the
// cursor's row and the lowest row written since the screen was cleared, so
// that a program ended by an interrupt leaves the prompt below them.
int cursorRow = 0;  // 0 while nothing was placed
int lowestRow = 0;

// A terminal scrolls past its last row, so a row counted past it only says
// that the prompt belongs at the bottom.
void countLineEnds(const char* format, va_list args) {
    if (cursorRow == 0 || !screenIsTerminal()) return;
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    for (int i = 0; i < n && i < static_cast<int>(sizeof text) - 1; ++i)
        if (text[i] == '\n') noteCursorRow(cursorRow + 1);
}

}  // namespace

void noteCursorRow(int row) {
    cursorRow = row;
    if (row > lowestRow) lowestRow = row;
}

void noteScreenCleared() {
    lowestRow = 0;
    noteCursorRow(1);
}

int lowestRowShown() { return cursorRow > 0 ? lowestRow : 0; }

void screenPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list counted;
    va_copy(counted, args);
    std::vprintf(format, args);
    countLineEnds(format, counted);
    va_end(counted);
    va_end(args);
}

bool screenLost() { return std::fflush(stdout) != 0 || std::ferror(stdout) != 0; }

void errorPrint(const char* text) { std::fputs(text, stderr); }
