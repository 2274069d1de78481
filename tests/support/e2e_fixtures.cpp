// The end-to-end tests' shared lay-outs, stand-in scripts and expected texts:
// one copy of each, so that every test file builds its tournaments and reads
// the program's files the same way.
#include "support/e2e_fixtures.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Builds the files of the tests' tournaments and the texts expected back from the program. The
// lay-outs put the tools in a directory first, then add robots, a command file and a value file
// whose names and counts must agree, which is why they share one naming and one command-head
// helper. Expected reports are composed with LF ends and turned into CR LF in one place, so the
// screen and file forms cannot drift apart. The log helpers cut a game log into battles and count
// the repeats.
const std::string provaRobot = "/* strength: 100 - (mem - 37) * (mem - 37) */\nmain() { }\n";
const std::string weakRobot = "/* strength: 1 */\nmain() { }\n";

// 0 gives a.r and 25 gives z.r, so `i` must stay within 0 to 25 for a letter.
std::string opponentName(int i) { return std::string(1, static_cast<char>('a' + i)) + ".r"; }

// A command file's head: the robot count, the matches per pairing, the
// robot under test and `opponents` opponents, a line each.
std::string commandHead(const std::string& tested, int opponents, int matches) {
    std::string rob = std::to_string(opponents + 1) + "\n" + std::to_string(matches) + "\n" + tested + "\n";
    for (int i = 0; i < opponents; ++i) rob += opponentName(i) + "\n";
    return rob;
}

}  // namespace

std::string fixture(const std::string& name) { return std::string(FIXTURES_DIR) + "/e2e/" + name; }

std::map<std::string, std::string> gameReport(const std::string& file) { return {{"CROBOTS_REPORT", file}}; }

void layOutStandardTournament(const TempDir& dir) {
    layOutTools(dir.path(), true);
    // The strength peaks at 100 for 37; the values 35 to 39 give 96, 99, 100, 99 and 96.
    writeFile(dir / "tuned.pr", "/* strength: 100 - (mem - 37) * (mem - 37) */\n");
    writeFile(dir / "rook.r", "/* strength: 50 */\n");
    writeFile(dir / "sniper.r", "/* strength: 60 */\n");
    writeFile(dir / "counter.r", "/* strength: 70 */\n");
    writeFile(dir / "torneo.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n");
    writeFile(dir / "torneo.mem", "35 36 37 38 39\n");
}

void layOutRobots(const TempDir& dir, int opponents) {
    layOutTools(dir.path(), true);
    writeFile(dir / "t.pr", "/* strength: mem */\n");
    for (int i = 0; i < opponents; ++i) writeFile(dir / opponentName(i), "/* strength: 10 */\n");
}

void layOutTournament(const TempDir& dir, int opponents, int matches, const std::string& values,
                      const std::string& options) {
    layOutRobots(dir, opponents);
    // `options` follows the last opponent's line end directly, so it starts on a line of its own
    // and must bring its own line ends.
    writeFile(dir / "torneo.rob", commandHead("t.pr", opponents, matches) + options);
    writeFile(dir / "torneo.mem", values);
}

void layOutProvaTournament(const TempDir& dir, int opponents, int matches, const std::string& options) {
    // Without the second argument layOutTools puts in the unpatched game.
    layOutTools(dir.path());
    writeFile(dir / "prova.pr", provaRobot);
    for (int i = 0; i < opponents; ++i) writeFile(dir / opponentName(i), weakRobot);
    writeFile(dir / "prova.rob", commandHead("prova.pr", opponents, matches) + options);
    writeFile(dir / "prova.mem", "37\n");
}

// The mode is replaced, not added to: the file ends up 0755 whatever it was before.
void makeRunnable(const std::string& path) {
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void writeScript(const std::string& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

std::string repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// The search resumes after each copy found, so "aa" stands twice in "aaaa". `part` must not be
// empty, or the search would not move on.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string dosLines(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\r\n";
    return text;
}

// "a\r\nb\r\nc" gives a and b. An empty row between two line ends is kept as an empty string.
std::vector<std::string> dosRows(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(text.substr(at, end - at));
    return rows;
}

// `text` must have plain LF ends: a CR LF already there would become CR CR LF.
std::string toDosLineEnds(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// `start` is taken by value and serves as the result, so the caller's rows stay as they were.
std::vector<std::string> rowsOf(std::vector<std::string> start, const std::vector<std::string>& robots,
                                const std::vector<std::string>& end) {
    start.insert(start.end(), robots.begin(), robots.end());
    start.insert(start.end(), end.begin(), end.end());
    return start;
}

// The widths are minimums: 3 copies of "37" give five spaces and the 3, then the dash, then 37
// after eighteen spaces of padding. A longer value widens the row until the buffer cuts it at 127
// characters.
std::string reportRow(long copies, const std::string& value) {
    char line[128];
    std::snprintf(line, sizeof line, "%6ld         - %20s", copies, value.c_str());
    return line;
}

std::string report(long done, long total, const Rows& rows) {
    char line[128];
    // Nothing out of nothing counts as complete.
    long percent = total == 0 ? 100 : done * 100 / total;
    std::snprintf(line, sizeof line, " Migliori valori dopo %ld incontri su %ld (%ld %%):\n", done, total, percent);
    std::string text = line;
    text += " Ripetizioni   -   Valore\n";
    for (const auto& [copies, value] : rows) text += reportRow(copies, value) + "\n";
    return text;
}

std::string reportFile(long done, long total, const Rows& rows) { return toDosLineEnds(report(done, total, rows)); }

// No rows leave just the progress line and the column titles.
std::string reportHead(long done, long total) { return reportFile(done, total, {}); }

std::vector<std::string> battlesInLog(const std::string& log) {
    std::vector<std::size_t> starts;
    // The colon right after the 1 keeps "Match 11:" from starting a battle. The line end before it
    // is part of the match, so each battle begins with one, and text ahead of the first battle is
    // dropped.
    const std::regex match("\nMatch +1:");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), match); it != std::sregex_iterator(); ++it)
        starts.push_back(static_cast<std::size_t>(it->position()));
    std::vector<std::string> battles;
    for (std::size_t i = 0; i < starts.size(); ++i)
        battles.push_back(log.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : log.size()) - starts[i]));
    return battles;
}

// Battles are compared byte for byte, and each copy after the first counts: A, B, A, A gives 2.
int repeatedBattles(const std::vector<std::string>& battles) {
    std::set<std::string> seen;
    int repeated = 0;
    for (const std::string& battle : battles) repeated += seen.insert(battle).second ? 0 : 1;
    return repeated;
}

}  // namespace e2e
