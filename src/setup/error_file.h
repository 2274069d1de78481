// The error file in the WorkDir: what the game and the preprocessor write on
// standard error, replaced at every run, kept off the screen; when a run
// fails its last lines are shown under the error stop's message.
#pragma once

#include <string_view>

// Its name in the WorkDir.
inline constexpr std::string_view errorFileName = "E";

// Prints the last lines of the error file at `path`: at most 10, each cut at
// 79 characters, empty lines at its end left out, control characters shown
// as "?". Prints nothing when the file is empty or missing.
void showErrorTail(std::string_view path = errorFileName);
