// The one table of the switches: how each is read into the record, how the
// usage screen shows it, and where a save keeps its value.
#pragma once

#include <span>
#include <string_view>

// Where a save keeps a switch's value: nowhere (a resume takes it from the
// command line alone), in the rows of the .dat, whose fixed format
// persist/save_file writes and persist/tournament_head and save_file read,
// or in the side file, whose rows persist/kept_switches lists.
enum class KeptIn { nowhere, saveFile, sideFile };

// One switch: its letter (folded to lower case), what reads it into the
// record (nullptr: the help, which the reader of the command line shows),
// its line on the usage screen, a format given maxLanes (nullptr for none),
// and where a save keeps it.
struct SwitchRule {
    char letter;
    void (*read)(std::string_view arg);
    const char* usageLine;
    KeptIn kept;
};
// Every switch, in the order of the usage screen.
std::span<const SwitchRule> switchRules();
