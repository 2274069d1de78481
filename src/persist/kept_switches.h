// The rows at the head of the side file (persist/side_file), after its
// format line and its "salvataggio" row, in the file's order: the switches a
// save keeps there (-s, -w, -p, -l, -x, -e) and the save's own rows (the
// clock, the kept lengths). The side file writes and reads them by walking
// this table, and the switch table (shell/switch_table) marks the same
// switches as kept in the side file. A new kept switch is one row here (with
// the reader of its word) and its field in the tournament record.
//
// The file's version, "tornix-esiti N" on its first line:
// - a row added to this table comes with the next version (its `since`), and
//   the reader goes on reading every earlier version: a row that came after
//   a file's version is not in it, and the record keeps what the start gave;
// - a save writes version 3 (the oldest this Tornix writes) unless a row of a
//   later version holds a value other than what its absence means (`absent`):
//   then the newest such row's version, with every row up to it. A tournament
//   that uses nothing new so leaves the bytes it always left.
// The .dat keeps the other switches a save keeps (-a, -f, -m, -r, -t, -c), in
// the fixed order of its format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/tournament_state.h"

// The side file's version that a save writes when nothing newer is needed,
// and the oldest one a resume reads.
inline constexpr int16_t sideFileBaseVersion = 3;
inline constexpr int16_t sideFileOldestVersion = 2;

struct KeptRow {
    char letter;                       // the switch whose value the row keeps; '\0' for a row of the save's own
    const char* word;                  // the row's first word
    int16_t since;                     // the side file's version that brought the row
    int16_t TournamentState::*given;   // a switch's flag: given on the command line, it wins over the save's value
    std::string (*text)();             // the row's second word, from the record
    bool (*take)(std::string_view word);  // the word into the record (unless given); false for a word no save writes
    bool (*absent)();                  // whether the record holds what a file without the row means
};

namespace kept {

// A count as the side file writes it: decimal digits only, at most `digits`
// of them and at most `most`.
bool digitsUpTo(std::string_view word, std::size_t digits, int64_t most, int64_t& value);

template <int16_t TournamentState::*field, std::string (*text)(int16_t)>
std::string switchWord() {
    return text(state.*field);
}

template <int16_t TournamentState::*field, int16_t TournamentState::*given, bool (*read)(std::string_view, int16_t&)>
bool takeSwitchWord(std::string_view word) {
    int16_t value = 0;
    if (!read(word, value)) return false;
    if (!(state.*given)) state.*field = value;
    return true;
}

template <int16_t TournamentState::*field, int16_t absentValue>
bool fieldIs() {
    return state.*field == absentValue;
}

}  // namespace kept

// The row of a switch that keeps the 16-bit `field`, whose flag `given`
// marks it given; `text` writes the row's word, `read` reads it back (false
// for a word no save writes); `absentValue` is what a file without the row means.
template <int16_t TournamentState::*field, int16_t TournamentState::*given, std::string (*text)(int16_t),
          bool (*read)(std::string_view, int16_t&), int16_t absentValue = 0>
constexpr KeptRow keptSwitchRow(char letter, const char* word, int16_t since) {
    return {letter, word, since, given, kept::switchWord<field, text>, kept::takeSwitchWord<field, given, read>,
            kept::fieldIs<field, absentValue>};
}

// Every row, in the side file's order.
std::span<const KeptRow> keptRows();
// The row of the switch `letter`; nullptr for a switch the side file does not keep.
const KeptRow* keptSwitch(char letter);
// "<word> <text>" of `row` with the record's value, its line break included.
std::string keptRowText(const KeptRow& row);
