// Refusals at the door. Everything here runs before the WorkDir or any other
// file is made, so a refused start leaves StartDir exactly as it was; each
// message names the input at fault and the program ends with exit code 255.
#pragma once

// The checks of a tournament whose robots are read and whose WorkDir is not
// made yet, for the command file (source 0) or a save (source 1): robots and
// tools that are no regular files, two different robots that would be staged
// under one name or over the robot under test, too few robots for the mode,
// and, for a command file, a report that would overwrite one of the
// tournament's own files or whose directory does not exist.
void checkTournamentInputs(int source);

// Refuses a tournament name whose own files (save, pool, tallies, report,
// per-value files, log) would take the name of a tool of StartDir, compared
// without regard to case, as DOS compares names: the tournament "patch"
// would take patch.dat for its save and delete it. Runs before anything is
// made or deleted.
void refuseToolFileNames();
