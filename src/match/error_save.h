// What an error stop in mid-tournament leaves: the value the failing run's
// robot was built with, and a save of the tournament from which a resume
// plays on once the cause is removed.
#pragma once

#include "match/loop_record.h"

// From here on an error stop saves `loop` as it stands (see error_save.cpp).
void armErrorSave(Loop& loop);
// From here on an error stop saves nothing: the save asked for is written,
// or the loop is over.
void disarmErrorSave();
