// The names of the robots as the record holds them on the game line.
#pragma once

#include <string>

// The file robotArgs[slot] names, without its blank.
std::string robotFileName(int slot);
