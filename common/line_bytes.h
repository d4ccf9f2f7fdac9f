// line_bytes.h: the channels' search for the bytes that end or break a line. Private to
// channel.cpp; only its test includes it besides.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The first byte in [p, e) that is a CR, an LF, a NUL or a Ctrl-Z: where a line's run of
// ordinary bytes ends. `e` when there is none. It gives exactly what a byte-by-byte loop gives;
// on a little-endian machine it looks at eight bytes per step, so that a lookup record of 30
// bytes takes four steps.
inline const unsigned char* first_line_byte(const unsigned char* p, const unsigned char* e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    for (; e - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // The high bit of each byte below 27, found without a carry from one byte into the next.
      uint64_t low = ~(((w & ~kHighs) + (128 - 27) * kOnes) | w) & kHighs;
      // Such bytes are rare within a line but for the four wanted: each is looked at alone.
      for (; low; low &= low - 1) {
        const unsigned char* b = p + std::countr_zero(low) / 8;
        if (*b == 13 || *b == 10 || *b == 0 || *b == 26) return b;
      }
    }
  }
  while (p < e && *p != 13 && *p != 10 && *p != 0 && *p != 26) ++p;
  return p;
}
