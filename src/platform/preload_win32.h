// The clock library on Windows, between preload.h and the runner: a game
// takes the 32-bit DLL loaded into it while it is suspended, or a 64-bit
// game is started through the 64-bit starter, which loads the 64-bit DLL.
// Windows only.
#pragma once

#include <windows.h>

#include <string>

// What the runner does for one start with a clock library.
struct ClockLoad {
    std::string dll;  // loaded into the suspended process; "" for none
};

// For a start of the program at `path` given `preload` (RunOptions.preload):
// `application` and `line`, the program and command line CreateProcessW is
// given, become the starter's when the game needs one.
ClockLoad clockLoadFor(const std::string& preload, const std::string& path, std::wstring& application,
                       std::wstring& line);
// Loads the DLL of `load` into the suspended `process`; a failure is seen
// later, by the game's missing mark.
void loadClock(const ClockLoad& load, HANDLE process);
