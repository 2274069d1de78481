// Putting the game's clock library into the game's process: which library
// a game can take, and what the start screen says when it can take none.
// The runner loads the library named in RunOptions.preload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The clock library for the game at `game`: its path when the game can
// take it; otherwise nullopt, with `notice` set to the start screen's line
// that says why the runs play with the real clock.
std::optional<std::string> clockLibraryFor(std::string_view game, std::string& notice);

// The line shown when a game given the library clockLibraryFor chose ended
// without leaving its mark.
std::string clockUnusedNotice();
