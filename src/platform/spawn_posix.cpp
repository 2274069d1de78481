// Runs one command line the way the DOS interpreter would: the built-in copy,
// or an outside program looked up as DOS looks it up. Programs are started
// with posix_spawn from an argv built here, so no shell ever reads the line.
#include "platform/command_runner.h"

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/host_programs.h"
#include "platform/preload_posix.h"
#include "platform/running_programs.h"
#include "platform/spawn_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// --- Program lookup ---

bool isRunnable(const std::string& path) { return fileSystem().isRunnable(path); }

// NAME, then NAME.exe, as DOS tries them.
std::optional<std::string> findAs(const std::string& stem) {
    for (const char* suffix : {"", ".exe"}) {
        std::string path = stem + suffix;
        if (isRunnable(path)) return path;
    }
    return std::nullopt;
}

// NAME (or NAME.exe) inside `dir`, given as seen from inside it.
std::optional<std::string> findInside(const std::string& dir, const std::string& name) {
    if (dir.empty()) return findAs("./" + name);
    const std::optional<std::string> found = findAs(hostPath(dir) + "/" + name);
    if (!found) return std::nullopt;
    return "./" + found->substr(hostPath(dir).size() + 1);
}

// `dir` is the directory the program will run in ("" = the current one): a
// program found there is named as it is seen from there.
std::optional<std::string> searchProgram(const std::string& name, const std::string& dir) {
    if (name.starts_with('/')) return findAs(name);
    if (name.find('/') != std::string::npos) return findInside(dir, name);
    if (auto here = findInside(dir, name)) return here;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";  // where execvp looks without PATH
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;  // the current directory, already searched
        if (auto found = findAs(std::string(dir) + "/" + name)) return found;
    }
    return std::nullopt;
}

// A tournament looks up the same two programs in the same lanes thousands of
// times: the answer is kept while the file found stays the same file with the
// same mode (one stat instead of the two or three of a search).
struct KnownProgram {
    std::string name, dir;  // the lookup
    std::string path;       // its answer
    struct stat file;       // the file found, when it was found
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string pathFromHere(const std::string& path, const std::string& dir) {
    if (dir.empty() || path.starts_with('/')) return path;
    return hostPath(dir) + "/" + path;
}

constexpr std::size_t knownProgramsKept = 160;  // two programs in every lane, with room to spare
std::vector<KnownProgram> knownPrograms;

std::optional<std::string> findProgram(const std::string& name, const std::string& dir) {
    for (const KnownProgram& known : knownPrograms) {
        if (known.name != name || known.dir != dir) continue;
        struct stat now;
        if (stat(pathFromHere(known.path, dir).c_str(), &now) == 0 && sameFile(now, known.file)) return known.path;
        break;
    }
    std::optional<std::string> found = searchProgram(name, dir);
    std::erase_if(knownPrograms, [&](const KnownProgram& k) { return k.name == name && k.dir == dir; });
    struct stat file;
    // Only what the run's own directory holds: a search of PATH stays a search.
    if (found && found->starts_with("./") && knownPrograms.size() < knownProgramsKept &&
        stat(pathFromHere(*found, dir).c_str(), &file) == 0)
        knownPrograms.push_back({name, dir, *found, file});
    return found;
}

// --- Starting a program ---

// The redirections and signal state a child starts with; freed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(const CommandLine& command, const RunOptions& options);
    int spawn(pid_t& pid, const std::string& path, char* const argv[], char* const envp[]) const {
        return posix_spawn(&pid, path.c_str(), &actions_, &attributes_, argv, envp);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The program starts as from the prompt: signals that this process ignores
// or blocks are back at their defaults. Its error file is opened here, then
// it changes into its directory, from where the line's names are seen.
bool SpawnSetup::prepare(const CommandLine& command, const RunOptions& options) {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    const int flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | (options.wholeRun ? POSIX_SPAWN_SETPGROUP : 0);
    if (posix_spawnattr_setflags(&attributes_, flags) != 0 || posix_spawnattr_setpgroup(&attributes_, 0) != 0 ||
        posix_spawnattr_setsigdefault(&attributes_, &all) != 0 ||
        posix_spawnattr_setsigmask(&attributes_, &none) != 0) {
        return false;
    }
    const int replace = O_WRONLY | O_CREAT | O_TRUNC;
    if (!options.errorFile.empty() &&
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, hostPath(options.errorFile).c_str(), replace, 0666) != 0) {
        return false;
    }
    if (!options.directory.empty() &&
        posix_spawn_file_actions_addchdir_np(&actions_, hostPath(options.directory).c_str()) != 0) {
        return false;
    }
    if (!command.input.empty() &&
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, command.input.c_str(), O_RDONLY, 0) != 0) {
        return false;
    }
    return command.output.empty() ||
           posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, command.output.c_str(), replace, 0666) == 0;
}

// A tournament starts the same two programs with the same redirections in
// the same directories thousands of times: their set-up is made once (glibc
// checks the descriptor limit at every redirection added) and kept. Kept
// set-ups are never changed or freed, so that any starter thread may spawn
// from one while another is looked up or added.
struct SpawnShape {
    std::string input, output, errorFile, directory;
    bool wholeRun;
    bool operator==(const SpawnShape&) const = default;
};

struct KeptSetup {
    // Spelled out: clang 14 makes no aggregate from parentheses.
    explicit KeptSetup(SpawnShape s) : shape(std::move(s)) {}
    SpawnShape shape;
    SpawnSetup setup;
};

constexpr std::size_t keptSetupsMost = 160;  // two shapes in every lane, with room to spare
std::mutex keptSetupsLock;
std::deque<KeptSetup> keptSetups;  // a deque: what it holds stays in place as it grows

// The kept set-up for this start, made now if it is new; null when none can
// be kept (the caller then makes one of its own) or it cannot be made.
const SpawnSetup* keptSetupFor(const CommandLine& command, const RunOptions& options, bool& failed) {
    SpawnShape shape{command.input, command.output, options.errorFile, options.directory, options.wholeRun};
    failed = false;
    std::lock_guard<std::mutex> held(keptSetupsLock);
    for (const KeptSetup& kept : keptSetups)
        if (kept.shape == shape) return &kept.setup;
    if (keptSetups.size() >= keptSetupsMost) return nullptr;
    KeptSetup& made = keptSetups.emplace_back(std::move(shape));
    if (made.setup.prepare(command, options)) return &made.setup;
    keptSetups.pop_back();
    failed = true;
    return nullptr;
}

// Our environment with the run's own entries, each replacing one of the same name.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::string>& extra) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!overridden(*entry, extra)) pointers_.push_back(*entry);
        }
        for (const std::string& entry : extra) pointers_.push_back(const_cast<char*>(entry.c_str()));
        pointers_.push_back(nullptr);
    }
    char* const* data() const { return pointers_.data(); }

private:
    static bool overridden(std::string_view entry, const std::vector<std::string>& extra) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const std::string& own : extra) {
            if (std::string_view(own).substr(0, own.find('=')) == name) return true;
        }
        return false;
    }
    std::vector<char*> pointers_;
};

// The run's own entries, after the loader's list of libraries when it takes one.
std::vector<std::string> withPreload(const RunOptions& options) {
    std::vector<std::string> entries = options.environment;
    if (!options.preload.empty()) entries.insert(entries.begin(), preloadEnvironment(options.preload, "").front());
    return entries;
}

// The argument vector of a command's program, pointing into `command`.
std::vector<char*> argumentsOf(const CommandLine& command) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// What a run's programs leave behind when they end comes to this process
// (not to the system's first process), so that the run's group can be
// reaped whole: until then, a child left in the background could still
// write into the report that the next run of its lane makes anew.
void adoptOrphans() {
    static const bool adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)adopting;
}

// Reaps every process of the group `leader` leads, all killed, the leader's
// own end (as waitpid gives it) into `status`. The others are this process's
// children by adoption, each handed over before the one that started it
// could be reaped, so that none is still on its way here; while any of them
// is unreaped, no new process can take the group's number.
bool reapGroup(pid_t leader, int& status) {
    bool leaderReaped = false;
    for (;;) {
        siginfo_t ended = {};
        if (waitid(P_PGID, static_cast<id_t>(leader), &ended, WEXITED) != 0) {
            if (errno == EINTR) continue;
            return leaderReaped;
        }
        if (ended.si_pid != leader) continue;
        leaderReaped = true;
        status = ended.si_code == CLD_EXITED ? W_EXITCODE(ended.si_status, 0) : ended.si_status;
    }
}

}  // namespace

int waitForProgram(pid_t pid, bool wholeRun, const std::function<void()>& forget) {
    siginfo_t ended = {};
    while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) break;
    }
    // Ended or failed, the run ends whole: whatever it started and left
    // running goes with it, while its unreaped leader keeps the group's number.
    if (wholeRun) kill(-pid, SIGKILL);
    forget();
    int status = 0;
    // A program that left its group (setsid) is reaped on its own.
    if (!wholeRun || !reapGroup(pid, status)) {
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return programNotStarted;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return programNotStarted;
}

std::optional<std::string> lookUpProgram(const CommandLine& command, const RunOptions& options) {
    return findProgram(command.program, options.directory);
}

// A redirection that cannot be opened, or an exec that fails, makes
// posix_spawn itself fail: the child never runs any code of ours. The child
// shares our memory until its exec (no copy of it is made), so that this
// costs the same from a process of any size and from any thread.
pid_t spawnProgram(const std::string& path, const CommandLine& command, const RunOptions& options) {
    if (options.wholeRun) adoptOrphans();
    std::vector<char*> argv = argumentsOf(command);
    bool failed = false;
    const SpawnSetup* kept = keptSetupFor(command, options, failed);
    if (failed) return -1;
    std::optional<SpawnSetup> own;
    if (kept == nullptr && !own.emplace().prepare(command, options)) return -1;
    const SpawnSetup& setup = kept != nullptr ? *kept : *own;
    const std::vector<std::string> entries = withPreload(options);
    const ChildEnvironment environment(entries);
    pid_t pid = 0;
    return setup.spawn(pid, path, argv.data(), environment.data()) == 0 ? pid : -1;
}

pid_t startProgram(const CommandLine& command, const RunOptions& options) {
    const std::optional<std::string> path = lookUpProgram(command, options);
    if (!path) return -1;
    // Else buffered screen text would show after the child's. Only the
    // screen: our files are closed on exec, and are flushed by a refresh.
    std::fflush(stdout);
    return spawnProgram(*path, command, options);
}

namespace {

int runHostProgram(const CommandLine& command, const RunOptions& options) {
    consoleBeforeChild();
    pid_t pid;
    {
        InterruptsHeld held;
        pid = startProgram(command, options);
        if (pid > 0) noteProgramStarted(pid, options.wholeRun);
    }
    // Forgotten while it is still a zombie, so a second interrupt never
    // kills a process that has since taken over its number.
    const int result = pid > 0 ? waitForProgram(pid, options.wholeRun, [pid] { noteProgramEnded(pid); }) : programNotStarted;
    consoleAfterChild();
    return result;
}

class HostPrograms final : public ProgramRunner {
public:
    int run(const CommandLine& command, const RunOptions& options) override { return runHostProgram(command, options); }
};

}  // namespace

ProgramRunner& hostPrograms() {
    static HostPrograms host;
    return host;
}
