// A run of the program on a pseudo-terminal of its own, for the end-to-end
// tests that look at what a terminal shows. Test code: POSIX directly.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

struct TerminalRun {
    int status = -1;     // the wait status
    std::string screen;  // everything written to the terminal
};

// Starts `program` in `dir` as the session leader of the terminal whose
// two sides are `master` and `terminal`; the child keeps the test's
// environment but its CROBOTS_ settings, then `env`. Gives the child's pid.
inline pid_t startOnTerminal(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env, int master, int terminal) {
    std::vector<std::string> argv = {program}, envText;
    argv.insert(argv.end(), args.begin(), args.end());
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "CROBOTS_", 8) != 0) envText.push_back(*e);
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        close(master);
        close(terminal);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Runs `program` on a pseudo-terminal of its own in `dir`; types a key once
// the banner asks for one, and reads the terminal until the program ends.
inline TerminalRun onTerminal(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env) {
    int master = -1, terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    const pid_t pid = startOnTerminal(dir, program, args, env, master, terminal);
    close(terminal);
    TerminalRun result;
    bool typed = false, ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) result.screen.append(buf, static_cast<std::size_t>(n));
            else if (ended) break;  // the terminal has nothing more to give
        } else if (ended) {
            break;
        }
        if (!typed && result.screen.find("Premi un tasto") != std::string::npos) {
            (void)!write(master, "x", 1);
            typed = true;
        }
        if (!ended && waitpid(pid, &result.status, WNOHANG) == pid) ended = true;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &result.status, 0);
            ADD_FAILURE() << "the program did not end:\n" << result.screen;
            break;
        }
    }
    close(master);
    return result;
}

}  // namespace e2e
