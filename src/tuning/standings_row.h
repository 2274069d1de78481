// One row of the standings, as the report and the balanced standings read it.
#pragma once

#include <cstdint>

// One row of the standings: a distinct value of the pool and its copies.
struct StandingsRow {
    const char* value;  // a pool slot's text, valid until the pool changes
    int32_t copies;
};
