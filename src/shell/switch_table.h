// The one table of the switches: how each is read into the record, how the
// usage screen shows it, and where a save keeps its value.
#pragma once

#include <span>
#include <string_view>

// Where a save keeps a switch's value, which decides what a resume does with
// the switch given again on its command line:
// - nowhere: a resume takes it from its command line alone;
// - saveFile: in the rows of the .dat, whose fixed format persist/save_file
//   writes and persist/tournament_head and save_file read: the save's value
//   holds, whatever the resuming command says;
// - sideFile: in a row of the side file (persist/kept_switches): reading the
//   switch marks it given (the row's flag), and a given switch's value wins
//   over the save's.
enum class KeptIn { nowhere, saveFile, sideFile };

// One switch: its letter (folded to lower case), what reads it into the
// record (nullptr: the help, which the reader of the command line shows),
// its line on the usage screen (a printf format, printed with the most lanes,
// `maxLanes` of state/tournament_state.h, as its one argument; nullptr for
// none), and where a save keeps it.
struct SwitchRule {
    char letter;
    void (*read)(std::string_view arg);
    const char* usageLine;
    KeptIn kept;
};
// Every switch, in the order of the usage screen.
std::span<const SwitchRule> switchRules();
