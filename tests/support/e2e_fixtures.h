// Shared ground of the end-to-end tests: the tournaments they lay out in
// StartDir, the scripts and fixed game reports that stand in for the game,
// and the texts of the files the program writes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e.h"

namespace e2e {

// ---- Fixtures and fixed game reports ----

// A file of the end-to-end fixtures.
std::string fixture(const std::string& name);
// The environment under which the stand-in game prints the report in `file`
// whatever the robots, so that a test knows every result in advance.
std::map<std::string, std::string> gameReport(const std::string& file);

// ---- Tournaments laid out in StartDir ----

// The standard tournament "torneo": the patchable game (so no progress line
// reaches the screen), the robot under test tuned.pr, best at 37, and three
// opponents, four robots, one match per pairing, the five values 35 to 39.
void layOutStandardTournament(const TempDir& dir);

// The tools with the patchable game, the robot under test t.pr, as strong as
// its value, and `opponents` opponents a.r, b.r, ... of strength 10.
void layOutRobots(const TempDir& dir, int opponents);

// Those robots in the tournament "torneo": the value file `values` and a
// command file of `matches` matches per pairing followed by `options`.
void layOutTournament(const TempDir& dir, int opponents, int matches, const std::string& values,
                      const std::string& options = "");

// The tournament "prova": the tools with the unpatched game, prova.pr, best
// at 37, and `opponents` opponents a.r, b.r, ... that barely fight, so that it
// wins nearly every match; the value 37 and a command file of `matches`
// matches per pairing followed by `options`.
void layOutProvaTournament(const TempDir& dir, int opponents, int matches, const std::string& options = "");

// ---- Scripts standing in for the tools ----

// Lets everyone run `path`.
void makeRunnable(const std::string& path);
// A shell script running `body`, which only its owner may run.
void writeScript(const std::string& path, const std::string& body);

// ---- Texts ----

std::string repeated(const std::string& text, int n);
// How often `part` stands in `text`, the copies not overlapping.
int occurrences(const std::string& text, const std::string& part);

// Rows joined with CR LF line ends, as the program writes its own files.
std::string dosLines(const std::vector<std::string>& rows);
// The rows of such a text; a last row without its CR LF is left out.
std::vector<std::string> dosRows(const std::string& text);
// `text` with every LF turned into CR LF.
std::string toDosLineEnds(const std::string& text);
// The rows of a save: `start`, the robot entries `robots`, then `end`.
std::vector<std::string> rowsOf(std::vector<std::string> start, const std::vector<std::string>& robots,
                                const std::vector<std::string>& end);

// ---- The real game's log ----

// Each run's report in the log, from its first "Match" line to the next.
std::vector<std::string> battlesInLog(const std::string& log);
// The battles that repeat one before them. Two runs of rook.r against one
// sample robot on distinct clock seconds play the same battle by chance
// about once in 15,000 pairs (rabbit.r) to once in 500,000 (ksnipper.r),
// and once in 1,600 against target.r, whose battle is one number; runs
// sharing a second (a clock that did not reach the game) repeat in every
// lane at once.
int repeatedBattles(const std::vector<std::string>& battles);

// ---- Reports ----

// The value rows of a report, copies and value, in the order it lists them.
using Rows = std::vector<std::pair<long, std::string>>;

// A value row of a report, without its line end.
std::string reportRow(long copies, const std::string& value);
// A report as the program prints it, with LF line ends.
std::string report(long done, long total, const Rows& rows);
// The report file: the same report with CR LF line ends.
std::string reportFile(long done, long total, const Rows& rows);
// The two lines a report file starts with.
std::string reportHead(long done, long total);

}  // namespace e2e
