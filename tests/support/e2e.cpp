// End-to-end test support: process running with pipes, temporary
// directories and file helpers. Test code, so it talks to POSIX directly.
#include "support/e2e.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs programs for the tests, each in a process group of its own, with standard input fed from a
// string and both outputs collected. A foreground run reads the outputs through pipes under a
// deadline; a background one sends them to files, read back when its result is asked for. Both
// share the helpers that fork, feed input and turn a wait status into an exit code. A child can be
// reaped once, so the done flag guards each later wait and signal.
extern char** environ;

namespace fs = std::filesystem;

namespace e2e {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tornix-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code a failed removal does not throw, which in a destructor would end the test
    // process.
    fs::remove_all(path_, ec);
}

namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        // An inherited entry that `extra` names is dropped, so HOME=/a gives way to HOME=/b
        // instead of standing beside it.
        if (extra.count(key) == 0) env.push_back(entry);
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged until execve has read them.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Forks `program`; its standard input is `inFd`, its outputs go to outFd, errFd.
int spawn(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
          const RunOptions& options, int inFd, int outFd, int errFd) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Whatever allocates is done before fork: another thread could hold the allocator's lock at
    // that moment, and the child would then wait for it forever.
    std::vector<std::string> env = environmentWith(options.env);
    std::vector<char*> argp = pointers(argv), envp = pointers(env);
    pid_t pid = fork();
    if (pid == 0) {
        // Leading its own group lets kill(-pid) reach the programs it starts as well.
        setpgid(0, 0);
        // The copies dup2 makes are not close-on-exec, so they outlive execve while the pipe ends
        // they came from close.
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // _exit leaves the exit handlers and stdio buffers inherited from the test process alone.
        // 126 tells a directory that could not be entered from 127, a program that could not be
        // executed.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(program.c_str(), argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
int statusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int waitFor(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return statusToCode(status);
}

void feedInput(int fd, const std::string& input) {
    // A program may end without reading all its input. With SIGPIPE ignored the write then fails
    // and ends the loop instead of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t off = 0;
    while (off < input.size()) {
        ssize_t n = write(fd, input.data() + off, input.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
    close(fd);
}

}  // namespace

RunResult run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
    int in[2], out[2], err[2];
    // Close-on-exec: the program must hold no copy of the pipes beyond its
    // standard streams, or its input would never end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int pid = spawn(dir, program, args, options, in[0], out[1], err[1]);
    // The child has its own copies. While out[1] or err[1] stayed open here, the reads below would
    // not meet the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Input goes in from a thread of its own: a program may fill its output pipes before it has
    // read everything, and both sides would wait for each other.
    std::thread feeder(feedInput, in[1], options.input);
    RunResult r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            break;
        }
        // The 200 ms limit brings the loop back to the deadline even when nothing is printed.
        if (poll(fds, 2, 200) <= 0) continue;
        for (auto& f : fds) {
            if (f.fd < 0 || (f.revents & (POLLIN | POLLHUP)) == 0) continue;
            char buf[4096];
            ssize_t n = read(f.fd, buf, sizeof buf);
            if (n <= 0) {
                close(f.fd);
                // poll passes over a negative descriptor, so the finished pipe drops out while the
                // other is still read.
                f.fd = -1;
                --open;
                continue;
            }
            (f.fd == out[0] ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    r.exitCode = waitFor(pid);
    feeder.join();
    return r;
}

RunResult tornix(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options) {
    return run(dir, TORNIX_BIN, args, options);
}

Background::Background(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
    // The files lie beside `dir`, not in it, so they do not show among the program's own files.
    // The path runs through `dir`, which must therefore still exist when they are read and
    // unlinked.
    outFile_ = dir + "/../" + fs::path(dir).filename().string() + ".bg-out";
    errFile_ = outFile_ + "-err";
    outFd_ = ::open(outFile_.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    errFd_ = ::open(errFile_.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = spawn(dir, program, args, options, in[0], outFd_, errFd_);
    close(in[0]);
    // Written without a thread: the outputs go to files, so the program cannot block on them while
    // it is being fed.
    feedInput(in[1], options.input);
}

Background::~Background() {
    if (!done_ && pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitFor(pid_);
    }
    close(outFd_);
    close(errFd_);
    unlink(outFile_.c_str());
    unlink(errFile_.c_str());
}

bool Background::running() {
    if (done_) return false;
    int status = 0;
    int rc = waitpid(pid_, &status, WNOHANG);
    if (rc == pid_) {
        // waitpid has just reaped the child, so its pid may be given to another process; the flag
        // keeps later calls away from it.
        done_ = true;
        result_.exitCode = statusToCode(status);
        return false;
    }
    return true;
}

void Background::signal(int sig) {
    if (!done_) kill(pid_, sig);
}

void Background::signalGroup(int sig) {
    if (!done_) kill(-pid_, sig);
}

RunResult Background::wait() {
    if (!done_) {
        result_.exitCode = waitFor(pid_);
        done_ = true;
    }
    result_.out = readFile(outFile_);
    result_.err = readFile(errFile_);
    return result_;
}

bool removeLeftWorkDir(const std::string& path) {
    return waitUntil([&] {
        // A path that is already gone is no error to remove_all, so it counts as removed.
        std::error_code failed;
        std::filesystem::remove_all(path, failed);
        return !failed && !std::filesystem::exists(path);
    });
}

void layOutTools(const std::string& dir, bool patchable) {
    fs::copy_file(PPC_BIN, dir + "/ppc.exe", fs::copy_options::overwrite_existing);
    std::string game = dir + "/crobots.exe";
    RunResult made = run(dir, MAKE_TEST_GAME_BIN, {dir + "/test-game", dir + "/patch.dat", CROBOTS_BIN});
    if (made.exitCode != 0) throw std::runtime_error("make_test_game failed: " + made.err);
    if (patchable) fs::rename(dir + "/test-game", game);
    else {
        fs::remove(dir + "/test-game");
        fs::copy_file(CROBOTS_BIN, game, fs::copy_options::overwrite_existing);
    }
}

bool noLongerRuns(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (all.empty()) return kill(pid, 0) != 0 && errno == ESRCH;
    // The state letter follows the name in parentheses, which may itself hold a ")". In "42 (a) b)
    // Z 1" the last ")" is the right one, and Z stands two places after it.
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

}  // namespace e2e
