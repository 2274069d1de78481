// The one table of the switches: how each is read into the record and how
// the usage screen shows it.
#pragma once

#include <span>
#include <string_view>

// One switch: its letter (folded to lower case), what reads it into the
// record (nullptr: the help, which the reader of the command line shows),
// and its line on the usage screen, a format given maxLanes (nullptr for none).
struct SwitchRule {
    char letter;
    void (*read)(std::string_view arg);
    const char* usageLine;
};
// Every switch, in the order of the usage screen.
std::span<const SwitchRule> switchRules();
