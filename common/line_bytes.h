// line_bytes.h: the channels' search for the bytes that end or break a line. Private to
// channel.cpp; only its test includes it besides.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The first byte in [p, e) below 27: the CR, LF, NUL and Ctrl-Z that end or break a line, and
// the other control bytes (TAB ...), rare within a line. `e` when there is none. It gives
// exactly what a byte-by-byte loop gives; on a little-endian machine it looks at eight bytes per
// step, so that a lookup record of 30 bytes takes four steps.
inline const unsigned char* first_control_byte(const unsigned char* p, const unsigned char* e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    if (e - p >= 8) {
      for (const unsigned char* last = e - 8; p <= last; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        // A high bit for the first byte below 27 (its subtraction borrows and its own high bit is
        // clear). A borrow can flag a byte above it too, but never one below it, so the lowest
        // bit set tells the first such byte exactly: three operations a step.
        if (const uint64_t low = (w - 27 * kOnes) & ~w & kHighs)
          return p + std::countr_zero(low) / 8;
      }
    }
  }
  while (p < e && *p >= 27) ++p;
  return p;
}
