/*
 * Prints why an input is refused and ends the program with 255, so callers need no path for a
 * refused value.
 */
#include "state/refusals.h"

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"

// The message shared by every refusal of an over-long value.
void refuseLongText(const char* what, const char* value, int limit) {
    screenPrint("\nErrore: %s troppo lungo (max %d caratteri)\n%s\n", what, limit, value);
    endProgram(255);
}

void refuseNotRegular(const char* name) {
    screenPrint("\nErrore: %s non e' un file regolare\n", name);
    endProgram(255);
}

// A missing name passes, since only FileKind::other is refused. The std::string adds the
// terminating zero a string_view may lack.
void requireRegularIfPresent(std::string_view name) {
    if (fileKind(name) == FileKind::other) refuseNotRegular(std::string(name).c_str());
}
