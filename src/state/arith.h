// 16- and 32-bit arithmetic as the tournament computes it: sums and products
// wrap modulo 2^32 (or 2^16) instead of overflowing, so a huge count gives the
// same defined result on every build.
#pragma once

#include <cstdint>

inline int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Low 16 bits, as a 16-bit field stores a 32-bit number.
inline int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
