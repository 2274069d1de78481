// Test support for end-to-end runs: fresh temporary directories, files in
// them, and the real binaries run there with given arguments, standard input
// and environment.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_lock.h"

namespace e2e {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;  // the exit status, or 128 + signal
    std::string out;    // standard output
    std::string err;    // standard error
};

struct RunOptions {
    std::string input;                        // bytes on standard input, then its end
    std::map<std::string, std::string> env;   // added to (or replacing in) the environment
    int timeoutSeconds = 120;                 // a guard against a hung run, not a timing check
};

// Runs `program` with `args` in `dir` and waits for it.
RunResult run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});
// Runs the built tornix.
RunResult tornix(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options = {});

// A program running in the background; killed when the object goes.
class Background {
public:
    Background(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
               const RunOptions& options = {});
    ~Background();
    // Waits for the program's end and gives its result.
    RunResult wait();
    bool running();
    // Sends `sig` to the program alone (not to the programs it runs).
    void signal(int sig);
    // Sends `sig` to the program's whole process group, the programs it runs
    // included, as `timeout` or a terminal's Ctrl-C do.
    void signalGroup(int sig);

private:
    int pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string outFile_, errFile_;
    bool done_ = false;
    RunResult result_;
};

// Polls `condition` until it holds or `seconds` have passed; gives whether it held.
bool waitUntil(const std::function<bool()>& condition, int seconds = 60);
// Removes a WorkDir left by a SIGKILL, as the user is told to. The games run
// in process groups of their own, so one may still be ending in it and add a
// file while it is being removed: the removal is tried until it holds.
bool removeLeftWorkDir(const std::string& path);
#ifndef _WIN32
// The process `pid` is gone, or a zombie that nobody reaps here: no longer running either way.
bool noLongerRuns(int pid);
#endif

// A directory marked as a running tournament's WorkDir: the mark `tornix.run`
// (or `name`) written in `dir`, its lock held, as the tournament's program
// holds it, until the object goes.
class HeldMark {
public:
    explicit HeldMark(const std::string& dir, const std::string& name = "tornix.run");
    HeldMark(const HeldMark&) = delete;
    HeldMark& operator=(const HeldMark&) = delete;

private:
    FileLock lock_;
};

// Files.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Every file below `dir` (relative paths, sorted), directories marked with a trailing "/".
std::vector<std::string> listTree(const std::string& dir);
// A checksum of every file below `dir`, by relative path.
std::map<std::string, std::string> snapshot(const std::string& dir);

// Lays the stand-in tools out in `dir` as the program expects them:
// crobots.exe, ppc.exe and a well-formed patch.dat. With `patchable`, the game
// is the 60224-byte test game that the patch applies to.
void layOutTools(const std::string& dir, bool patchable = false);

}  // namespace e2e
