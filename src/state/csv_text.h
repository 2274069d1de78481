// The one quoting rule of the program's CSV files (<tournamentName>.csv and
// .partite.csv): RFC 4180.
#pragma once

#include <string>
#include <string_view>

// `text` as a field: quoted, its quotes doubled, when it holds a comma, a
// quote or a line break; else as it is.
std::string csvField(std::string_view text);
