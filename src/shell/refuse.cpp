// The message shared by every refusal of an over-long value.
#include "shell/refuse.h"

#include "platform/console.h"
#include "platform/program_end.h"

void refuseLongText(const char* what, const char* value, int limit) {
    screenPrint("\nErrore: %s troppo lungo (max %d caratteri)\n%s\n", what, limit, value);
    endProgram(255);
}
