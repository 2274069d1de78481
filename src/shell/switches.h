// The command line of a tournament start: switches into the tournament
// record, and the names derived from the command file or -d.
#pragma once

#include <cstdint>
#include <string_view>

// Reads every argument after the program's name, first to last: switches
// into their fields, any other argument into commandFileName. -h, --help and
// -? show the usage screens and end with 0. An unknown switch letter, a
// number switch without its number or out of its range, and a value that
// does not fit its field are refused (exit code 255), before any file is touched.
void readSwitches(int argc, char** argv);

// Appends ".rob" to a command file name without any "." and derives
// tournamentName and reportFileName, from -d when given.
void deriveNames();
