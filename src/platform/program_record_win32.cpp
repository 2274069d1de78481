// Every program of a run lives in a job that ends with this process: no
// group is left running for a later start to end.
#include "platform/running_programs.h"

void recordProgramsIn(std::string_view) {}
void endRecordedPrograms(std::string_view, std::string_view) {}
