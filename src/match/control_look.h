// The control look between two results: a remote command ("save", "quit",
// or any other word for a refresh) and a key (S, Q, or any other key for a
// refresh), polled and never waited for.
#pragma once

#include "match/loop_record.h"

// Notes in `loop` the stop asked for; every command or key found refreshes
// the standings first. An interrupt noted meanwhile stops the tournament.
void controlLook(Loop& loop);
