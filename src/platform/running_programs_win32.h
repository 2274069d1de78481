// Between the console, the interrupts and the table of running programs on
// Windows (running_programs_win32.cpp; leaveConsole in console_win32.cpp).
// Windows only.
#pragma once

#include <windows.h>

// Installs the interrupts' handler (once).
void catchInterrupts();
// An event set once an interrupt is noted, for waits to give way to it.
HANDLE interruptEvent();
// Leaves the console for the prompt: the cursor below everything shown,
// the screen flushed, the console's modes as they were.
void leaveConsole();
