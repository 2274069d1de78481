// Shared ground of the fuzz targets: one temporary directory per process,
// the tournament record reset between inputs, and the exit routine caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/program_end.h"

namespace fuzz {

// Creates the process's temporary directory once, makes it current and sends
// the program's screen output to /dev/null. Gives the directory.
const std::string& home();
// Back into the temporary directory, whatever the input left current.
void goHome();
// The record as at program start, on the storage blocks allocated once.
void resetState();
void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
// Removes a directory and everything in it; a missing one is no error.
void removeTree(const std::string& path);
// Lays out robot files the seed inputs name: mybot.pr, a.pr, killer.pr
// (sources) and sniper.r, b.r, rabbit.R (compiled robots).
void layOutRobots();
// Stops the fuzzer with a message: a broken property, not a crash of the code.
[[noreturn]] void fail(const char* what);

// Runs `step`; gives -1 when it returned, else the code the program ended with.
template <class Step>
int exitCodeOf(Step&& step) {
    try {
        step();
        return -1;
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

}  // namespace fuzz
