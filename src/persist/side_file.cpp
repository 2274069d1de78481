// The side file. Its first line names the format and its version, so that
// a later Tornix can tell its own layouts apart; the rows follow:
//
//   tornix-esiti 3
//   salvataggio <entries done, as in the save file>
//   <the rows of persist/kept_switches, in its order, one "<word> <value>" each:>
//     estrazione <pool or bayes: the draw the tournament goes on with>
//     premio <copies a win adds, -w>
//     pareggio <copies a tie adds, -p>
//     penalita <copies a loss takes, -l>
//     orologio <clock offset of the next game run>
//     partite <rows of the per-run table>
//     log <bytes of the log that the save counts>
//     tabella <bytes of the per-run table that the save counts>
//     arresto <the stop of -x in tenths of a percent, 0 without>
//     tolleranza <the tolerance of -e in tenths of a point>   version 4, only with -e
//   valori <number of values>
//   <value> <wins> <ties> <losses> <entries met>     per value played,
//   <entry's robots> <wins> <ties> <losses>          then one row per entry met
//   corse <entries of an interleaved schedule, 0 for the classic order>
//   <entry's robots> <runs played>                   per entry, in the save's order
//
// An entry's robots are its robot numbers in ascending order joined by '-'.
// Which version a save writes, and which rows each version holds, is the
// rule beside the table of rows (persist/kept_switches.h). Version 2 files,
// with "estrazione" alone of those rows and without the "corse" rows, are
// still read.
#include "persist/side_file.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "persist/kept_switches.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/match_list_data.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"
#include "tuning/value_tallies.h"

namespace {

constexpr std::string_view formatWord = "tornix-esiti";

std::string formatLine(int16_t version) { return std::string(formatWord) + " " + std::to_string(version); }

// The newest version of the rows: what a file of this Tornix can be.
int16_t newestVersion(std::span<const KeptRow> rows) {
    int16_t newest = sideFileBaseVersion;
    for (const KeptRow& row : rows) newest = std::max(newest, row.since);
    return newest;
}

std::string fileName() { return std::string(state.tournamentName.view()) + sideFileExtension; }

[[noreturn]] void damagedTallies() {
    screenPrint("\nErrore nel file %s\n", fileName().c_str());
    refusedFileStop();
}

// A value counted here that the pool file does not hold: the pool file was
// cut or changed since the save (this file is checked whole on its own).
[[noreturn]] void poolFileLacks(std::string_view value) {
    screenPrint("\nErrore nel file %s.mes\nManca il valore %s, che il file %s conta\n", state.tournamentName.c_str(),
                std::string(value).c_str(), fileName().c_str());
    refusedFileStop();
}

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return words;
        std::size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
}

// Decimal digits only, at most `maxDigits` of them and at most `max`.
int64_t digitsOf(std::string_view word, std::size_t maxDigits, int64_t max) {
    if (word.empty() || word.size() > maxDigits) damagedTallies();
    int64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') damagedTallies();
        value = value * 10 + (c - '0');
    }
    if (value > max) damagedTallies();
    return value;
}

// A count: at most the 32-bit maximum.
int32_t countOf(std::string_view word) { return static_cast<int32_t>(digitsOf(word, 10, INT32_MAX)); }

// The next line without its line end; false at the end of the file. A line
// too long for any row of the file is damage.
bool nextLine(File& in, std::string& line) {
    char buffer[128];
    if (!in.readLine(buffer, sizeof buffer)) return false;
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    else if (line.size() == sizeof buffer - 1) damagedTallies();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string requireLine(File& in) {
    std::string line;
    if (!nextLine(in, line)) damagedTallies();
    return line;
}

// "<name> <count>", the head rows after the format line.
std::string headWord(File& in, std::string_view name) {
    std::string line = requireLine(in);
    std::vector<std::string_view> words = wordsOf(line);
    if (words.size() != 2 || words[0] != name) damagedTallies();
    return std::string(words[1]);
}

int32_t headRow(File& in, std::string_view name) { return countOf(headWord(in, name)); }

// The rows of a file of `version`, each "<word> <value>"; a switch given on
// the resuming command keeps its own value.
void readKeptRows(File& in, int16_t version, std::span<const KeptRow> rows) {
    for (const KeptRow& row : rows)
        if (row.since <= version && !row.take(headWord(in, row.word))) damagedTallies();
}

// The version of the format line: one this Tornix reads.
int16_t versionOf(std::string_view format, std::span<const KeptRow> rows) {
    for (int16_t version = sideFileOldestVersion; version <= newestVersion(rows); ++version)
        if (format == formatLine(version)) return version;
    damagedTallies();
}

std::set<std::string, std::less<>> poolValues() {
    std::set<std::string, std::less<>> values;
    for (int32_t k = 0; k < state.poolCount; ++k) values.insert(poolSlot(k));
    return values;
}

// An entry's robots: 2 or 4 robot numbers of the robot table, ascending.
bool isEntryKey(std::string_view key) {
    int members = 0, last = -1;
    std::size_t at = 0;
    while (true) {
        std::size_t end = key.find('-', at);
        std::string_view number = key.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string_view::npos) return false;
        int robot = std::stoi(std::string(number));
        if (robot <= last || robot >= robotSlots || (number.size() == 2 && number[0] == '0')) return false;
        last = robot;
        ++members;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return members == 2 || members == 4;
}

OutcomeCounts countsOf(const std::vector<std::string_view>& words) {
    OutcomeCounts counts;
    counts.wins = countOf(words[1]);
    counts.ties = countOf(words[2]);
    counts.losses = countOf(words[3]);
    return counts;
}

bool sameCounts(const OutcomeCounts& a, const OutcomeCounts& b) {
    return a.wins == b.wins && a.ties == b.ties && a.losses == b.losses;
}

// A value's count stops at the 32-bit maximum while the counts of the
// entries it met go on, each to its own: their sum stops the same way.
int32_t cappedSum(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// One entry met by `tally`: not met before; its counts add to the sums.
void readStratumRow(File& in, ValueTally& tally, OutcomeCounts& sums) {
    std::string line = requireLine(in);
    std::vector<std::string_view> words = wordsOf(line);
    if (words.size() != 4 || !isEntryKey(words[0])) damagedTallies();
    for (const StratumTally& s : tally.strata)
        if (s.entry == words[0]) damagedTallies();
    OutcomeCounts& counts = stratumOf(tally, words[0]);
    counts = countsOf(words);
    sums = {cappedSum(sums.wins, counts.wins), cappedSum(sums.ties, counts.ties), cappedSum(sums.losses, counts.losses)};
}

// A value of the pool, not met before, its counts and the entries it met,
// whose counts add up to its own.
void readRow(File& in, const std::set<std::string, std::less<>>& pool) {
    std::string line = requireLine(in);
    std::vector<std::string_view> words = wordsOf(line);
    if (words.size() != 5) damagedTallies();
    if (pool.find(words[0]) == pool.end()) poolFileLacks(words[0]);
    if (state.valueTallies.find(words[0]) != nullptr) damagedTallies();
    ValueTally& tally = state.valueTallies.recordOf(words[0]);
    tally.total = countsOf(words);
    int32_t strata = countOf(words[4]);
    // Every entry met holds at least one seat.
    if (strata > tally.total.seats()) damagedTallies();
    OutcomeCounts sums;
    for (int32_t i = 0; i < strata; ++i) readStratumRow(in, tally, sums);
    if (!sameCounts(sums, tally.total)) damagedTallies();
}

// The runs played of every entry of an interleaved save, which must be the
// entries of the save file, in its order.
void readRunRows(File& in, int32_t entriesSaved) {
    int32_t rows = headRow(in, "corse");
    if (rows == 0) return;
    if (rows != entriesSaved) damagedTallies();
    for (int32_t e = 0; e < rows; ++e) {
        std::string line = requireLine(in);
        std::vector<std::string_view> words = wordsOf(line);
        if (words.size() != 2 || words[0] != entryRobots(e)) damagedTallies();
        state.entryRunsDone.push_back(countOf(words[1]));
    }
}

void readTallies(File& in, int32_t entriesDoneRow, int32_t entriesSaved, std::span<const KeptRow> rows) {
    const int16_t version = versionOf(requireLine(in), rows);
    if (headRow(in, "salvataggio") != entriesDoneRow) damagedTallies();
    readKeptRows(in, version, rows);
    std::set<std::string, std::less<>> pool = poolValues();
    int32_t rowCount = headRow(in, "valori");
    if (static_cast<std::size_t>(rowCount) > pool.size()) damagedTallies();
    for (int32_t i = 0; i < rowCount; ++i) readRow(in, pool);
    if (version >= 3) readRunRows(in, entriesSaved);
    std::string line;
    while (nextLine(in, line))
        if (!wordsOf(line).empty()) damagedTallies();
}

}  // namespace

namespace {

std::string countsText(const OutcomeCounts& c) {
    return std::to_string(c.wins) + " " + std::to_string(c.ties) + " " + std::to_string(c.losses);
}

// The version a save writes: the base one, or the newest row's whose value
// is not what its absence means.
int16_t versionToWrite(std::span<const KeptRow> rows) {
    int16_t version = sideFileBaseVersion;
    for (const KeptRow& row : rows)
        if (row.since > version && !row.absent()) version = row.since;
    return version;
}

}  // namespace

std::string sideFileText(int32_t entriesDoneRow, std::span<const KeptRow> rows) {
    const int16_t version = versionToWrite(rows);
    std::string text = formatLine(version) + "\n";
    text += "salvataggio " + std::to_string(entriesDoneRow) + "\n";
    for (const KeptRow& row : rows)
        if (row.since <= version) text += keptRowText(row);
    text += "valori " + std::to_string(state.valueTallies.values.size()) + "\n";
    for (const ValueTally& t : state.valueTallies.values) {
        text += std::string(t.value.view()) + " " + countsText(t.total) + " " + std::to_string(t.strata.size()) + "\n";
        for (const StratumTally& s : t.strata) text += std::string(s.entry.view()) + " " + countsText(s.counts) + "\n";
    }
    text += "corse " + std::to_string(state.entryRunsDone.size()) + "\n";
    for (std::size_t e = 0; e < state.entryRunsDone.size(); ++e)
        text += entryRobots(static_cast<int32_t>(e)) + " " + std::to_string(state.entryRunsDone[e]) + "\n";
    return text;
}

std::string sideFileText(int32_t entriesDoneRow) { return sideFileText(entriesDoneRow, keptRows()); }

bool writeSideFile(const std::string& path, int32_t entriesDoneRow) {
    std::unique_ptr<File> out = File::open(path, "wt");
    if (out == nullptr) return false;
    bool written = out->write(sideFileText(entriesDoneRow)) && out->commit();
    return out->close() && written;
}

void readSideFile(int32_t entriesDoneRow, int32_t entriesSaved) { readSideFile(entriesDoneRow, entriesSaved, keptRows()); }

void readSideFile(int32_t entriesDoneRow, int32_t entriesSaved, std::span<const KeptRow> rows) {
    state.valueTallies = ValueTallies{};
    state.keptLogBytes = state.keptTableBytes = -1;
    state.entryRunsDone.clear();
    std::unique_ptr<File> in = File::open(fileName(), "rt");
    if (in == nullptr) {
        if (!state.quiet) screenPrint("\nNessun file %s: i risultati per valore ripartono da zero\n", fileName().c_str());
        return;
    }
    readTallies(*in, entriesDoneRow, entriesSaved, rows);
}

void deleteSideFile() { deleteFile(fileName()); }
