// The schedule: MatchList entries of 2 (Face2Face) or 4 (4vs4) one-byte robot
// numbers, built in order, shuffled once, and each entry's seats shuffled
// again before every game run.
#pragma once

#include <cstdint>
#include <string>

// Seats per entry in the current mode.
inline int seatsPerEntry(bool faceToFace) { return faceToFace ? 2 : 4; }
// Robot number at seat `seat` of entry `entry`.
uint8_t& seatOf(int32_t entry, int seat);
// Entries the MatchList block holds in the current mode.
int32_t matchListCapacity();

// Builds the schedule from robotCount and leaderCount, shuffled unless
// keepOrder; gives entryCount. Stops the program (fatalStop) when the
// schedule does not fit the block.
int32_t buildMatchList();
// Exchanges entries p and q seat by seat.
void swapEntries(int32_t p, int32_t q);
// Permutes the seats of entry e in place.
void shuffleSeats(int32_t e);
// The robots of entry e in ascending order joined by '-' ("0-3-5-9"),
// whatever order its seats are in: what names the entry in the tallies.
std::string entryRobots(int32_t e);
