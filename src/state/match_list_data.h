// The MatchList block of the record as entries of seats: how the schedule is
// stored, read by the match loop and by the files that save it. Building and
// shuffling it is the match's (match/match_list.h).
#pragma once

#include <cstdint>
#include <string>

// Seats per entry in the current mode.
inline int seatsPerEntry(bool faceToFace) { return faceToFace ? 2 : 4; }
// Robot number at seat `seat` of entry `entry`.
uint8_t& seatOf(int32_t entry, int seat);
// Entries the MatchList block holds in the current mode.
int32_t matchListCapacity();

// The robots of entry e in ascending order joined by '-' ("0-3-5-9"),
// whatever order its seats are in: what names the entry in the tallies.
std::string entryRobots(int32_t e);
