// The "In corso" progress line. On a terminal it is rewritten in its place
// before every game run; off a terminal every line printed stays in a batch
// log, so a line is printed only when its text differs from the last one.
#pragma once

#include <string_view>

// Shows `text` as the progress line at row `row`.
void showProgressLine(std::string_view text, int row);
// A new schedule (a phase, a resume) shows its first line whatever the last one said.
void forgetProgressLine();
