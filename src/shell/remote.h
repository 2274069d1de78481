// The sender of remote commands: `tornix save|quit|agg [nometorneo]` writes
// the command word into a "cmnd" file that a running tournament reads.
#pragma once

// Sends `word` ("save", "quit" or "aggiorna") to the tournament named by
// argv[2] (refused when that directory holds no running tournament's mark),
// or to every tournament of the current directory when no name is given.
// Ends the program: 0 when sent, 255 on an error.
[[noreturn]] void sendRemoteCommand(const char* word, int argc, char** argv);
