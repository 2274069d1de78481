// Reading a game run's outcome from its report "L": copy to the log, the
// wins and ties of every seat, and the reward or penalty of the drawn value.
#pragma once

// Called in the WorkDir after every successful game run. Stops the program
// (fatalStop) when "L" is missing, the log cannot be written, or the report
// does not end with one complete result group per seat.
void readMatchResult();
