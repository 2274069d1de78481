/*
 * Turns switch values into text rows and back through one table, which ties each letter to its row
 * word, two members of the global `state` and a pair of converters. Writing formats the record's
 * value; reading checks the word first and stores it only when the switch's flag is unset. The
 * flags must therefore be set before the rows are taken.
 */
#include "persist/kept_switches.h"

#include "tuning/draw_policy.h"

namespace {

// A count as the side file writes it: decimal digits only, at most ten.
bool digitsUpTo(std::string_view word, int64_t most, int64_t& value) {
    // Ten digits reach 9999999999 at most, so the sum below cannot overflow int64_t.
    if (word.empty() || word.size() > 10) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

std::string numberText(int16_t value) { return std::to_string(value); }

// A reward or penalty moves at most the whole pool.
bool readCopies(std::string_view word, int16_t& value) {
    int64_t copies = 0;
    if (!digitsUpTo(word, poolSlots, copies)) return false;
    value = static_cast<int16_t>(copies);
    return true;
}

// The stop's confidence in tenths of a percent, 0 without a stop.
bool readStopTenths(std::string_view word, int16_t& value) {
    int64_t tenths = 0;
    // Takes 0 and 800 to 999, so "950" passes while "799" and "1000" are refused; what passes fits
    // int16_t.
    if (!digitsUpTo(word, INT32_MAX, tenths) || (tenths != 0 && (tenths < 800 || tenths > 999))) return false;
    value = static_cast<int16_t>(tenths);
    return true;
}

std::string policyText(int16_t policy) { return drawPolicyName(policy); }

bool readPolicy(std::string_view word, int16_t& value) { return drawPolicyNamed(word, value); }

constexpr KeptSwitch keptTable[] = {
    {'s', "estrazione", &TournamentState::drawPolicy, &TournamentState::drawPolicySet, policyText, readPolicy},
    {'w', "premio", &TournamentState::winReward, &TournamentState::winRewardSet, numberText, readCopies},
    {'p', "pareggio", &TournamentState::drawReward, &TournamentState::drawRewardSet, numberText, readCopies},
    {'l', "penalita", &TournamentState::lossPenalty, &TournamentState::lossPenaltySet, numberText, readCopies},
    {'x', "arresto", &TournamentState::stopTenths, &TournamentState::stopSet, numberText, readStopTenths},
};

}  // namespace

std::span<const KeptSwitch> keptSwitches() { return keptTable; }

// The pointer leads into the static table, so it stays valid for the whole run.
const KeptSwitch* keptSwitch(char letter) {
    for (const KeptSwitch& kept : keptTable)
        if (kept.letter == letter) return &kept;
    return nullptr;
}

std::string keptSwitchRow(const KeptSwitch& kept) { return std::string(kept.row) + " " + kept.text(state.*kept.value) + "\n"; }

bool takeKeptSwitch(const KeptSwitch& kept, std::string_view word) {
    int16_t value = 0;
    // The word is checked even when the switch was given, so a bad row is refused either way.
    if (!kept.read(word, value)) return false;
    if (!(state.*kept.given)) state.*kept.value = value;
    return true;
}
