// Runs one program and reports what it cost by itself: wall time, its own
// CPU time without its children, and its peak resident size.
//
//   measure OUTFILE PROGRAM ARG...
//
// Appends one line to OUTFILE: "wall_s self_cpu_s all_cpu_s hwm_kb
// all_maxrss_kb exit". The own CPU time is read from /proc/PID/stat once the
// program has ended but before it is reaped (waitid with WNOWAIT), so that the
// children it waited for are not counted; wait4 then gives the figures with
// the children. The peak resident size is the program's VmHWM, sampled every
// 2 ms while it runs (a zombie no longer shows it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

long residentPeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// utime + stime of the process, fields 14 and 15 of /proc/PID/stat.
double ownCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: measure OUTFILE PROGRAM ARG...\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "ae");
    if (out == nullptr) {
        std::perror("measure: OUTFILE");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        std::perror("measure: exec");
        _exit(127);
    }
    std::atomic<bool> done{false};
    std::atomic<long> peak{0};
    std::thread sampler([&] {
        while (!done) {
            long now = residentPeakKb(pid);
            if (now > peak) peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    }
    auto end = std::chrono::steady_clock::now();
    done = true;
    sampler.join();
    double self = ownCpuSeconds(pid);
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    double all = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    double wall = std::chrono::duration<double>(end - start).count();
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(out, "%.6f %.6f %.6f %ld %ld %d\n", wall, self, all, peak.load(), usage.ru_maxrss, code);
    std::fclose(out);
    return code;
}
