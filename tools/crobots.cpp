// Stand-in for the CROBOTS game: "compiles" 2 to 4 robot files by reading
// their strength rule, plays the requested number of matches by drawing lots,
// and prints the match report in the real game's layout (tools/README.md).
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef CROBOTS_OWN_CLOCK
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "file_bytes.h"

namespace {

constexpr int maxRobots = 4;
constexpr long defaultCycleLimit = 200000;
constexpr int64_t defaultStrength = 10;
constexpr int64_t maxStrength = 1000000000;  // keeps the sum of four well inside 64 bits

struct Options {
    long matches = 1;
    long cycleLimit = defaultCycleLimit;
    bool quiet = false;               // -g
    std::vector<std::string> robots;  // as written on the command line
};

// The public Linux builds of the real game whose outside behaviour the
// stand-in can take on (CROBOTS_BUILD); `standIn` is its own.
enum class Build { standIn, v11, v34, v12 };

Build buildFromEnvironment() {
    const char* text = std::getenv("CROBOTS_BUILD");
    const std::string_view name = text ? text : "";
    if (name == "1.1") return Build::v11;
    if (name == "3.4") return Build::v34;
    if (name == "1.2") return Build::v12;
    return Build::standIn;
}

struct Robot {
    std::string name;
    int64_t strength = defaultStrength;
};

// splitmix64: small, fast and the same on every platform, so a seed gives the
// same report everywhere (the std distributions are not specified bit for bit).
class Lots {
public:
    explicit Lots(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n), without modulo bias.
    uint64_t below(uint64_t n) {
        uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        uint64_t v;
        do v = next(); while (v >= limit);
        return v % n;
    }
    // Uniform in (0, 1].
    double unit() { return static_cast<double>((next() >> 11) + 1) / 9007199254740992.0; }

private:
    uint64_t state_;
};

std::optional<long> envNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end) return std::nullopt;
    return value;
}

// Leading decimal digits of an option's value; `fallback` when there are none
// or the number is below 1 ("-m0001" and "-m01" both mean one match).
long optionNumber(std::string_view digits, long fallback) {
    int64_t value = 0;
    size_t i = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = value < 100000000000 ? value * 10 + (digits[i] - '0') : value;
    // A long of 32 bits (Windows) holds a smaller count.
    return i == 0 || value < 1 ? fallback : static_cast<long>(std::min<int64_t>(value, LONG_MAX));
}

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.empty()) continue;
        if (arg[0] != '-') {
            options.robots.emplace_back(arg);
        } else if (arg.substr(0, 2) == "-m") {
            options.matches = optionNumber(arg.substr(2), 1);
        } else if (arg.substr(0, 2) == "-l") {
            options.cycleLimit = optionNumber(arg.substr(2), defaultCycleLimit);
        } else if (arg == "-g") {
            options.quiet = true;
        }
        // Every other option changes nothing here.
    }
    return options;
}

// ---- Robot "compiler": the strength expression ----

class StrengthParser {
public:
    explicit StrengthParser(std::string_view text) : text_(text) {}

    std::optional<int64_t> parse() {
        auto value = sum();
        skipBlanks();
        if (!value || pos_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    bool take(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<int64_t> sum() {
        auto left = product();
        while (left) {
            bool plus = take('+');
            if (!plus && !take('-')) break;
            auto right = product();
            int64_t result;
            if (!right || (plus ? __builtin_add_overflow(*left, *right, &result)
                                : __builtin_sub_overflow(*left, *right, &result)))
                return std::nullopt;
            left = result;
        }
        return left;
    }
    std::optional<int64_t> product() {
        auto left = unary();
        while (left) {
            bool times = take('*');
            if (!times && !take('/')) break;
            auto right = unary();
            if (!right) return std::nullopt;
            int64_t result;
            if (times) {
                if (__builtin_mul_overflow(*left, *right, &result)) return std::nullopt;
            } else {
                if (*right == 0 || (*left == INT64_MIN && *right == -1)) return std::nullopt;
                result = *left / *right;
            }
            left = result;
        }
        return left;
    }
    std::optional<int64_t> unary() {
        if (take('-')) {
            auto value = unary();
            if (!value || *value == INT64_MIN) return std::nullopt;
            return -*value;
        }
        if (take('+')) return unary();
        if (take('(')) {
            auto value = sum();
            if (!value || !take(')')) return std::nullopt;
            return value;
        }
        return number();
    }
    std::optional<int64_t> number() {
        skipBlanks();
        size_t start = pos_;
        int64_t value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text_[pos_] - '0', &value))
                return std::nullopt;
            ++pos_;
        }
        if (pos_ == start) return std::nullopt;
        return value;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

bool isIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool hasErrorLine(std::string_view source) {
    size_t lineStart = 0;
    while (lineStart < source.size()) {
        size_t i = lineStart;
        while (i < source.size() && (source[i] == ' ' || source[i] == '\t')) ++i;
        std::string_view rest = source.substr(i);
        if (rest.substr(0, 6) == "#error" && (rest.size() == 6 || !isIdentifierChar(rest[6]))) return true;
        size_t lineEnd = source.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) break;
        lineStart = lineEnd + 1;
    }
    return false;
}

// The body of the first comment of the form "/* strength: EXPR */", or
// nothing when the robot has none. Sets `unterminated` for a strength
// comment that never closes.
std::optional<std::string_view> strengthComment(std::string_view source, bool& unterminated) {
    unterminated = false;
    for (size_t open = source.find("/*"); open != std::string_view::npos; open = source.find("/*", open + 2)) {
        size_t close = source.find("*/", open + 2);
        std::string_view body = source.substr(open + 2, close == std::string_view::npos ? std::string_view::npos
                                                                                           : close - open - 2);
        size_t i = body.find_first_not_of(" \t\r\n");
        if (i == std::string_view::npos || body.substr(i, 8) != "strength") continue;
        i = body.find_first_not_of(" \t", i + 8);
        if (i == std::string_view::npos || body[i] != ':') continue;
        if (close == std::string_view::npos) unterminated = true;
        return body.substr(i + 1);
    }
    return std::nullopt;
}

// Gives the robot, or nothing after printing why it does not compile (the
// stand-in's own line on stdout; a real build's words come from its Voice).
std::optional<Robot> compileRobot(const std::string& name, bool ownErrorLine) {
    std::string source;
    bool readable = readWhole(name, source);
    const char* error = nullptr;
    Robot robot{name};
    bool unterminated = false;
    if (!readable) {
        error = "cannot read the robot file";
    } else if (hasErrorLine(source)) {
        error = "#error line";
    } else if (auto expr = strengthComment(source, unterminated)) {
        auto strength = unterminated ? std::nullopt : StrengthParser(*expr).parse();
        if (!strength) error = "bad strength expression";
        else robot.strength = std::clamp<int64_t>(*strength, 1, maxStrength);
    }
    if (error) {
        if (ownErrorLine) std::printf("%s: compile error: %s\n", name.c_str(), error);
        return std::nullopt;
    }
    return robot;
}

// ---- What each build of the real game says around its work ----

const char* const banner11 =
    "\nCROBOTS - version 1.1, December, 1985\n"
    "Copyright 1985 by Tom Poindexter, All rights reserved.\n\n"
    "     CROBOTS - fighting robots C compiler and virtual computer\n"
    "       distributed under the GNU GPL, version 2.\n\n"
    "Press <enter> to continue......\n";

// Standard error gets the text the build prints there; a 1.2 report gets its
// opening and closing lines on stdout.
class Voice {
public:
    Voice(Build build, bool quiet) : build_(build), quiet_(quiet) {}

    bool isStandIn() const { return build_ == Build::standIn; }
    void opening() const {
        if (build_ == Build::v12 && quiet_) std::fputs("crobots: invalid option -- 'g'\n", stderr);
        if (chatty()) std::fputs(banner11, stderr);
    }
    void compiled(const std::string& name, bool ok) const {
        if (isStandIn()) return;
        if (chatty()) std::fprintf(stderr, "Compiling robot source: %s\n\n", name.c_str());
        if (chatty() && ok) std::fprintf(stderr, " %s compiled without errors\n", name.c_str());
        if (!ok) std::fprintf(stderr, " %s could not compile\n", name.c_str());
    }
    void cannotPlay() const {
        std::fputs(isStandIn() ? "Cannot play without at least 2 robots.\n"
                               : "\n\nCannot play without at least 2 robots.\n\n",
                   stderr);
    }
    void matchesStart(std::string& report, long long second) const {
        if (isStandIn()) return;
        report += "Clock second: " + std::to_string(second) + "\n";
        if (build_ == Build::v12) report += "\n\nMatch play starting.\n";
        if (chatty()) std::fputs("\nMatch play starting.\n", stderr);
    }
    void matchesEnd(std::string& report) const {
        if (build_ == Build::v12) report += "\nMatch play finished.\n\n";
        else if (chatty()) std::fputs("\n\nMatch play finished.\n\n", stderr);
        else if (build_ == Build::v34) std::fputs("\n Match play finished.\n\n", stderr);
        else if (isStandIn()) std::fputs("Match play finished.\n", stderr);
    }

private:
    // 1.1, and 3.4 without its quiet -g, tell every step.
    bool chatty() const { return build_ == Build::v11 || (build_ == Build::v34 && !quiet_); }
    Build build_;
    bool quiet_;
};

// ---- Match play and the report ----

struct Score {
    long wins = 0;
    long ties = 0;
};

struct MatchResult {
    long cycles;
    std::vector<size_t> survivors;  // indexes into the robots, in robot order
    std::vector<int> damage;        // one per survivor
};

// Draws one robot from `candidates` with probability proportional to its
// strength and removes it from the list.
size_t drawByStrength(Lots& lots, const std::vector<Robot>& robots, std::vector<size_t>& candidates) {
    uint64_t total = 0;
    for (size_t index : candidates) total += static_cast<uint64_t>(robots[index].strength);
    uint64_t ticket = lots.below(total);
    size_t pick = 0;
    while (ticket >= static_cast<uint64_t>(robots[candidates[pick]].strength))
        ticket -= static_cast<uint64_t>(robots[candidates[pick++]].strength);
    size_t chosen = candidates[pick];
    candidates.erase(candidates.begin() + static_cast<long>(pick));
    return chosen;
}

// A match lasts 15000 cycles plus an exponential tail; about one in twenty
// runs past the default limit of 200000 and ends as a tie among 2 or more
// survivors, the stronger ones more likely among them.
MatchResult playMatch(Lots& lots, const std::vector<Robot>& robots, long cycleLimit) {
    long steps = 1000 + static_cast<long>(-std::log(lots.unit()) * 4000.0);
    MatchResult result{15 * steps, {}, {}};
    std::vector<size_t> candidates;
    for (size_t i = 0; i < robots.size(); ++i) candidates.push_back(i);
    size_t survivorCount = 1;
    if (result.cycles > cycleLimit) {
        result.cycles = cycleLimit;
        survivorCount = 2 + lots.below(robots.size() - 1);
    }
    while (result.survivors.size() < survivorCount) result.survivors.push_back(drawByStrength(lots, robots, candidates));
    std::sort(result.survivors.begin(), result.survivors.end());
    for (size_t i = 0; i < survivorCount; ++i) result.damage.push_back(static_cast<int>(lots.below(100)));
    return result;
}

// One score group per robot named on the command line: the robots that
// compiled first, renumbered, then an empty name for each one that did not.
void printScores(std::string& out, const std::vector<Robot>& robots, const std::vector<Score>& scores, size_t groups) {
    char line[128];
    for (size_t i = 0; i < groups; ++i) {
        const char* name = i < robots.size() ? robots[i].name.c_str() : "";
        Score score = i < robots.size() ? scores[i] : Score{};
        std::snprintf(line, sizeof line, "   (%zu)%14s: wins=%ld ties=%ld  ", i + 1, name, score.wins, score.ties);
        out += line;
        out += i == 1 ? '\n' : '\t';
    }
    out += '\n';
}

void printMatch(std::string& out, long number, const MatchResult& result, const std::vector<Robot>& robots) {
    char line[128];
    std::snprintf(line, sizeof line, "\nMatch %6ld:  cycles = %ld:\n  Survivors:\n", number, result.cycles);
    out += line;
    for (size_t i = 0; i < result.survivors.size(); ++i) {
        size_t robot = result.survivors[i];
        std::snprintf(line, sizeof line, "   (%zu)%14s: damage=%% %d  \t\n", robot + 1, robots[robot].name.c_str(),
                      result.damage[i]);
        out += line;
    }
    out += "  Cumulative score:\n";
}

bool writeOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

uint64_t seedFromEnvironment() {
    if (const char* text = std::getenv("CROBOTS_SEED"); text && *text) {
        char* end = nullptr;
        unsigned long long seed = std::strtoull(text, &end, 10);
        if (!*end) return seed;
    }
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 40);
}

// The clock's whole second, as the game's C runtime gives it. The build
// for Windows of a game that takes no time() from a DLL (one linked with a
// C runtime of its own) reads it from the system instead.
long long gameSecond() {
#ifdef CROBOTS_OWN_CLOCK
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<long long>(ticks / 10000000) - 11644473600LL;
#else
    return static_cast<long long>(std::time(nullptr));
#endif
}

// The second the game read at its start, which seeds its battles: a
// clock that turns while the game waits or compiles changes nothing.
long long startSecond = 0;

// The real builds seed from time() alone, its low 16 bits: two runs in the
// same second play the same battle.
uint64_t seedFromClock(long long second) { return static_cast<uint64_t>(second) & 0xFFFF; }

int playTournament(const Options& options, size_t groups, const Voice& voice) {
    voice.opening();
    std::vector<Robot> robots;
    for (const std::string& name : options.robots) {
        auto robot = compileRobot(name, voice.isStandIn());
        voice.compiled(name, robot.has_value());
        if (robot) robots.push_back(*robot);
    }
    std::fflush(stdout);
    if (robots.size() < 2) {
        voice.cannotPlay();
        return 1;
    }
    if (const char* show = std::getenv("CROBOTS_SHOW_STRENGTH")) {
        // "stdout": into the report, so that a log tells every run's strengths.
        std::FILE* to = std::string_view(show) == "stdout" ? stdout : stderr;
        for (const Robot& robot : robots)
            std::fprintf(to, "%s: strength %lld\n", robot.name.c_str(), static_cast<long long>(robot.strength));
    }
    const long long second = startSecond;
    Lots lots(voice.isStandIn() ? seedFromEnvironment() : seedFromClock(second));
    long pauseMs = envNumber("CROBOTS_MATCH_MS").value_or(0);
    std::vector<Score> scores(robots.size());
    std::string opening;
    voice.matchesStart(opening, second);
    if (!writeOut(opening)) return 2;
    for (long number = 1; number <= options.matches; ++number) {
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        MatchResult result = playMatch(lots, robots, options.cycleLimit);
        for (size_t robot : result.survivors) {
            if (result.survivors.size() == 1) ++scores[robot].wins;
            else ++scores[robot].ties;
        }
        std::string block;
        printMatch(block, number, result, robots);
        printScores(block, robots, scores, groups);
        if (!writeOut(block)) return 2;
    }
    std::string closing;
    voice.matchesEnd(closing);
    return writeOut(closing) ? 0 : 2;
}

// The fixed report of CROBOTS_INSTANT: one match that the first robot wins,
// without reading any robot file.
int playInstant(const Options& options) {
    std::vector<Robot> robots;
    for (const std::string& name : options.robots) robots.push_back(Robot{name});
    std::vector<Score> scores(robots.size());
    scores[0].wins = 1;
    std::string report;
    printMatch(report, 1, MatchResult{15000, {0}, {0}}, robots);
    printScores(report, robots, scores, robots.size());
    return writeOut(report) ? 0 : 2;
}

int printReportFile(const char* path) {
    std::string bytes;
    if (!readWhole(path, bytes)) {
        std::fprintf(stderr, "crobots: cannot read CROBOTS_REPORT file %s\n", path);
        return 2;
    }
    return writeOut(bytes) ? 0 : 2;
}

int run(int argc, char** argv) {
    if (const char* report = std::getenv("CROBOTS_REPORT"); report && *report) return printReportFile(report);
    Options options = readOptions(argc, argv);
    if (options.robots.size() < 2) {
        std::fputs("Cannot play without at least 2 robots.\n", stderr);
        return 1;
    }
    if (options.robots.size() > maxRobots) {
        std::fputs("Cannot play with more than 4 robots.\n", stderr);
        return 1;
    }
    if (envNumber("CROBOTS_INSTANT").value_or(0) != 0) return playInstant(options);
    return playTournament(options, options.robots.size(), Voice(buildFromEnvironment(), options.quiet));
}

// CROBOTS_CPU_MS: the processor time a real game spends, for benchmarks.
void spendProcessorTime() {
    long ms = envNumber("CROBOTS_CPU_MS").value_or(0);
    if (ms <= 0) return;
    timespec start = {}, now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    const long long budget = ms * 1000000LL;
    volatile uint64_t churn = 0;
    do {
        for (int i = 0; i < 1000; ++i) churn = churn * 6364136223846793005ull + 1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) < budget);
}

// CROBOTS_WAIT_FOR=PATH: the run leaves the empty file PATH.PID and then
// waits until PATH exists, so that a test can stop a tournament while its
// runs are known to be under way, or let them go on when it chooses.
void waitForFile() {
    const char* path = std::getenv("CROBOTS_WAIT_FOR");
    if (path == nullptr || *path == '\0') return;
    const std::string waiting = std::string(path) + "." + std::to_string(getpid());
    if (std::FILE* note = std::fopen(waiting.c_str(), "w")) std::fclose(note);
    while (access(path, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The report's bytes as on Linux, line feeds alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    spendProcessorTime();
    // Every real build reads the clock at its start to seed its battles; the
    // stand-in does so in every mode, fixed reports included, so that a clock
    // library preloaded into it is reached as in the real game.
    startSecond = gameSecond();
    waitForFile();
    int status = run(argc, argv);
    // A game that fails after doing its work, for the callers' error paths.
    if (auto forced = envNumber("CROBOTS_EXIT")) return static_cast<int>(*forced);
    return status;
}
