// The switches whose values a save keeps in its side file (-s, -w, -p, -l,
// -x), and how: the row that holds each, the record's field, and the flag
// of a switch given again on resuming, which wins over the save's value.
// The switch table (shell/switch_table) marks these switches as kept in the
// side file; the side file writes and reads their rows from this table.
// The other switches a save keeps (-a, -f, -m, -r, -t, -c) are rows of the
// .dat itself, in the fixed order of its format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/tournament_state.h"

struct KeptSwitch {
    char letter;                          // the switch
    const char* row;                      // the first word of its row in the side file
    int16_t TournamentState::*value;      // the record's field the switch sets
    int16_t TournamentState::*given;      // flag: the switch was given, and wins over the save's value
    std::string (*text)(int16_t value);   // the row's second word
    bool (*read)(std::string_view word, int16_t& value);  // false for a word no save writes
};

// Every kept switch.
std::span<const KeptSwitch> keptSwitches();
// The kept switch `letter`; nullptr for a switch the side file does not keep.
const KeptSwitch* keptSwitch(char letter);
// The row of `kept` with the record's value, its line break included.
std::string keptSwitchRow(const KeptSwitch& kept);
// Takes the value of `kept` from its row's second word into the record,
// unless the switch was given. False, changing nothing, for a word no save writes.
bool takeKeptSwitch(const KeptSwitch& kept, std::string_view word);
