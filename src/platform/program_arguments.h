// The program's arguments as its texts are kept: UTF-8 where the system
// gives them in another form (Windows: read from the UTF-16 command line, so
// that a name in any code page arrives whole), else as given.
#pragma once

#include <string>
#include <vector>

// The arguments of main's `argc` and `argv`, the program's name first.
std::vector<std::string> programArguments(int argc, char** argv);
