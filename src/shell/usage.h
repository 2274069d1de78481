// The help screens, shown when the command file cannot be opened.
#pragma once

// Prints the two usage screens, each waiting for a key (under quiet one
// line instead), and ends the program with exit code 255.
[[noreturn]] void showUsage();
// The two usage screens, each waiting for a key.
void showUsageScreens();
// The help asked for by -h, --help or -?: the usage screens, whatever -q
// says, then the program ends with exit code 0.
[[noreturn]] void showHelp();
