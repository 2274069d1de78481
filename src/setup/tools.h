// Staging of the two outside programs into the WorkDir: the preprocessor as
// it is, the game patched from patch.dat when it is the known 60224-byte one.
#pragma once

#include <cstdint>

constexpr int32_t patchableGameLength = 60224;  // the game file patch.dat is made for
constexpr int32_t patchFileLength = 5280;       // 1056 records of 5 bytes

// Stages ppc.exe and crobots.exe from StartDir into the fresh WorkDir and
// settles unpatchedCrobots and crobotsExtraArgs. Ends the program on failure.
void stageTools();
