// The one reading of a number written after "=", shared by the switches, the
// command file's option lines and the game's report.
#pragma once

#include <cstdint>
#include <string_view>

// The decimal number after the first "=" of `text`: blanks skipped, an
// optional sign, digits modulo 2^32; 0 without "=" or without digits.
int32_t numberAfterEquals(std::string_view text);
