// Shared ground of the fuzz targets: the program's files held in memory, the
// tournament record reset between inputs, and the exit routine caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files_memory.h"
#include "platform/program_end.h"

// For a target's own model and checks: the sanitizers still watch them, but
// their branches are no coverage of the program's and cost time at every input.
#define FUZZ_CHECK __attribute__((no_sanitize("coverage")))

namespace fuzz {

// Puts the in-memory file system in place once (with a stand-in for the
// preprocessor), makes its home directory current and sends the program's
// screen output to /dev/null. Gives the directory.
const std::string& home();
// The in-memory file system every file call of the program goes to.
MemoryFileSystem& files();
// Back into the home directory, whatever the input left current.
void goHome();
// The record as at program start, on the storage blocks allocated once.
void resetState();
void writeFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// The bytes of a file, "" when there is none; good until the file changes.
std::string_view readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirectory(const std::string& path);
// Removes a file or a directory and everything in it; a missing one is no error.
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
