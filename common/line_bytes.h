// line_bytes.h: finding the bytes that end or break a line in a buffer, eight bytes at a time.
//
// Both searches give exactly the first such byte, as a byte-by-byte loop would. On a
// little-endian machine they test eight bytes per step: a message's route line of 60 bytes or a
// lookup record of 30 takes a handful of steps, and no call is made.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace line_bytes_detail {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;
constexpr unsigned char kCR = 13, kCtrlZ = 26;

// The high bit of every byte of `w` that is 0 is set, and no bit below the lowest such byte: a
// borrow can mark a later byte as well, never an earlier one.
inline uint64_t zero_bytes(uint64_t w) {
  return (w - kOnes) & ~w & kHighs;
}

// The same for the bytes of `w` below 14.
inline uint64_t bytes_below_14(uint64_t w) {
  return (w - 14 * kOnes) & ~w & kHighs;
}

inline uint64_t load(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace line_bytes_detail

// The first byte in [p, e) that is a CR, a NUL or a Ctrl-Z: where a line's run of ordinary
// bytes ends. `e` when there is none.
inline const unsigned char* first_line_stop(const unsigned char* p, const unsigned char* e) {
  using namespace line_bytes_detail;
  if constexpr (std::endian::native == std::endian::little) {
    for (; e - p >= 8; p += 8) {
      const uint64_t w = load(p);
      if (uint64_t m =
              zero_bytes(w) | zero_bytes(w ^ (kCR * kOnes)) | zero_bytes(w ^ (kCtrlZ * kOnes)))
        return p + std::countr_zero(m) / 8;
    }
  }
  while (p < e && *p != kCR && *p != 0 && *p != kCtrlZ) ++p;
  return p;
}

// The first byte in [p, e) that is below 14 (CR, LF, NUL, TAB and the other control bytes) or
// a Ctrl-Z. `e` when there is none.
inline const unsigned char* first_control_byte(const unsigned char* p, const unsigned char* e) {
  using namespace line_bytes_detail;
  if constexpr (std::endian::native == std::endian::little) {
    for (; e - p >= 8; p += 8) {
      const uint64_t w = load(p);
      if (uint64_t m = bytes_below_14(w) | zero_bytes(w ^ (kCtrlZ * kOnes)))
        return p + std::countr_zero(m) / 8;
    }
  }
  while (p < e && *p >= 14 && *p != kCtrlZ) ++p;
  return p;
}
