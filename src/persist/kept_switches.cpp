#include "persist/kept_switches.h"

#include "tuning/draw_policy.h"

namespace kept {

bool digitsUpTo(std::string_view word, std::size_t digits, int64_t most, int64_t& value) {
    if (word.empty() || word.size() > digits) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

}  // namespace kept

namespace {

using kept::digitsUpTo;

std::string numberText(int16_t value) { return std::to_string(value); }

// A reward or penalty, in copies of a value: it moves at most the whole pool.
bool readRewardCopies(std::string_view word, int16_t& value) {
    int64_t copies = 0;
    if (!digitsUpTo(word, 10, poolSlots, copies)) return false;
    value = static_cast<int16_t>(copies);
    return true;
}

// The stop's confidence in tenths of a percent, 0 without a stop.
bool readStopTenths(std::string_view word, int16_t& value) {
    int64_t tenths = 0;
    if (!digitsUpTo(word, 10, INT32_MAX, tenths) || (tenths != 0 && (tenths < 800 || tenths > 999))) return false;
    value = static_cast<int16_t>(tenths);
    return true;
}

// The tolerance of -e in tenths of a point, 0 to 200.
bool readToleranceTenths(std::string_view word, int16_t& value) {
    int64_t tenths = 0;
    if (!digitsUpTo(word, 10, 200, tenths)) return false;
    value = static_cast<int16_t>(tenths);
    return true;
}

std::string policyText(int16_t policy) { return drawPolicyName(policy); }

bool readPolicy(std::string_view word, int16_t& value) { return drawPolicyNamed(word, value); }

// The save's own rows: the clock of the next run, and how much of the
// per-run table and of the log the save counts (none yet: 0).
std::string clockText() { return std::to_string(state.clockOffset < 0 ? 0 : state.clockOffset); }
bool takeClock(std::string_view word) {
    int64_t offset = 0;
    if (!digitsUpTo(word, 10, INT32_MAX, offset)) return false;
    state.clockOffset = static_cast<int32_t>(offset);
    return true;
}

// The per-run table's rows are numbered in 32 bits.
std::string tableRowsText() { return std::to_string(state.runsInTable); }
bool takeTableRows(std::string_view word) { return digitsUpTo(word, 10, INT32_MAX, state.runsInTable); }

std::string logBytesText() { return std::to_string(state.keptLogBytes < 0 ? 0 : state.keptLogBytes); }
bool takeLogBytes(std::string_view word) { return digitsUpTo(word, 18, INT64_MAX, state.keptLogBytes); }

std::string tableBytesText() { return std::to_string(state.keptTableBytes < 0 ? 0 : state.keptTableBytes); }
bool takeTableBytes(std::string_view word) { return digitsUpTo(word, 18, INT64_MAX, state.keptTableBytes); }

// Rows of version 3 and before are in every file this Tornix writes.
bool alwaysWritten() { return false; }

using TS = TournamentState;

constexpr KeptRow keptTable[] = {
    keptSwitchRow<&TS::drawPolicy, &TS::drawPolicySet, policyText, readPolicy>('s', "estrazione", 2),
    keptSwitchRow<&TS::winReward, &TS::winRewardSet, numberText, readRewardCopies>('w', "premio", 3),
    keptSwitchRow<&TS::drawReward, &TS::drawRewardSet, numberText, readRewardCopies>('p', "pareggio", 3),
    keptSwitchRow<&TS::lossPenalty, &TS::lossPenaltySet, numberText, readRewardCopies>('l', "penalita", 3),
    {'\0', "orologio", 3, nullptr, clockText, takeClock, alwaysWritten},
    {'\0', "partite", 3, nullptr, tableRowsText, takeTableRows, alwaysWritten},
    {'\0', "log", 3, nullptr, logBytesText, takeLogBytes, alwaysWritten},
    {'\0', "tabella", 3, nullptr, tableBytesText, takeTableBytes, alwaysWritten},
    keptSwitchRow<&TS::stopTenths, &TS::stopSet, numberText, readStopTenths>('x', "arresto", 3),
    keptSwitchRow<&TS::toleranceTenths, &TS::toleranceSet, numberText, readToleranceTenths>('e', "tolleranza", 4),
};

}  // namespace

std::span<const KeptRow> keptRows() { return keptTable; }

const KeptRow* keptSwitch(char letter) {
    if (letter == '\0') return nullptr;
    for (const KeptRow& row : keptTable)
        if (row.letter == letter) return &row;
    return nullptr;
}

std::string keptRowText(const KeptRow& row) { return std::string(row.word) + " " + row.text() + "\n"; }
