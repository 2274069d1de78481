/*
 * Cuts the argument at its first blank; without one, the whole text is kept.
 */
#include "state/robot_names.h"

#include <string_view>

#include "state/tournament_state.h"

std::string robotFileName(int slot) {
    std::string_view v = state.robotArgs[slot].view();
    return std::string(v.substr(0, v.find(' ')));
}
