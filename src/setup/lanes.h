// Lanes: with several game runs at once, each run plays in a lane of its own,
// a subdirectory of the WorkDir that holds what a run needs (the staged game
// and preprocessor, the opponents, the source of the robot under test), so
// that the command lines name everything without a directory, as in the
// WorkDir. With a single lane the WorkDir itself is the lane and nothing is made.
#pragma once

#include <string>
#include <string_view>

// Makes `count` lanes with the WorkDir current: hard links to the staged
// files where the file system allows, else copies. Stops the program
// (fatalStop) when a lane cannot be made.
void makeLanes(int count);
// Lanes in use (1 when the WorkDir is the only one).
int laneTotal();
// The lane's directory, seen from the WorkDir; "" for the WorkDir itself.
const std::string& laneDirectory(int lane);
// A file of the lane, seen from the WorkDir.
std::string laneFile(int lane, std::string_view name);
// Removes every lane with what the runs left in it; the WorkDir stays current.
void removeLanes();
// Removes every directory named as a lane (any -j's) in the WorkDir
// `workDir`, seen from here, with the files in it: what is left of the lanes
// of a tournament that did not clean up itself.
void removeLaneDirectories(std::string_view workDir);
