// Between the console and the interrupts on Windows. Windows only.
#pragma once

#include <windows.h>

// Installs the interrupts' handler (once).
void catchInterrupts();
// An event set once an interrupt is noted, for waits to give way to it.
HANDLE interruptEvent();
// Leaves the console for the prompt: the cursor below everything shown,
// the screen flushed, the console's modes as they were.
void leaveConsole();
