// The console: screen placement and the keyboard, as the DOS console gave
// them. On a terminal the screen calls write ANSI sequences and the keyboard
// is read without echo; the terminal is restored however the program ends.
// When standard output is no terminal the screen calls print nothing; when
// standard input is no terminal, keys are the bytes that can be read at once,
// and at the end of input no key is pending and readKey gives 0.
#pragma once

// True when standard output is a terminal.
bool screenIsTerminal();
// printf-style text to the screen (standard output).
void screenPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearScreen();
// Cursor to column `col`, row `row`, both counted from 1.
void gotoXY(int col, int row);
void clearToEndOfLine();
// True when a key press is waiting; never blocks.
bool keyPending();
// Waits for a key and gives it, without echo; 0 when input has ended.
int readKey();
// Throws away every key press that is waiting.
void discardKeys();

// Terminal modes around an outside program: it runs with the terminal in its
// normal mode, and key reading goes on afterwards. Used by the command runner.
void consoleBeforeChild();
void consoleAfterChild();

// True once a write to the screen (standard output) has failed.
bool screenLost();
// Text on standard error, where it shows when the screen is lost.
void errorPrint(const char* text);

// Where the screen stands, kept here for the system's own console file,
// which places the cursor: the row it is moved to, a cleared screen, and
// the lowest row shown since the screen was cleared (0 while nothing was
// placed), below which the prompt goes when the program leaves.
void noteCursorRow(int row);
void noteScreenCleared();
int lowestRowShown();
