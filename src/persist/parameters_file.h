// The parameters file <tournamentName>.par: the parameters a tournament
// tunes together, one a line, "NAME V1 V2 ...", blanks or tabs between.
#pragma once

#include <string>
#include <string_view>

#include "state/parameter_grid.h"

// Reads the parameters file `name`'s bytes `text` into `grid`. Gives "" when
// it is sound, else the refusal's words after "Errore: ", naming the file
// and the line: a name that is not a word of letters, digits and "_" of at
// most 20 characters, a name twice, no value, a value twice in a line, a
// value longer than 20 characters or with a "," '"' "<" ">" "|" "\", a
// Ctrl-Z or NUL,
// more than 4 parameters or 10000 cells (40 under `poolOnly`, the pool's
// draw), or no parameter at all.
std::string readParameters(std::string_view name, std::string_view text, ParameterGrid& grid, bool poolOnly);

// True when the tournament's StartDir holds tournamentName + ".par".
bool parametersFilePresent();
// Reads tournamentName + ".par" into the record's grid, or ends the program
// with its refusal (exit code 255, nothing made).
void loadParametersFile(bool poolOnly);
