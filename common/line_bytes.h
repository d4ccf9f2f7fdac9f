// line_bytes.h: finding the bytes that end or break a line in a buffer, eight bytes at a time.
//
// Both searches give exactly the first such byte, as a byte-by-byte loop would. They test
// sixteen bytes per step where the processor has SSE2 (every x86-64), eight on any other
// little-endian machine: a message's route line of 60 bytes or a lookup record of 30 takes a
// handful of steps, and no call is made.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// bytes ends. `e` when there is none. `control_before` is set when a byte below 27 other than
// those may stand before it (a TAB or an LF, say); when it stays false there is none, so a line
// with no such byte, the usual one, is not searched again for one.
inline const unsigned char* first_line_stop(const unsigned char* p, const unsigned char* e,
                                            bool& control_before) {
  using namespace line_bytes_detail;
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8(static_cast<char>(kCR));
  const __m128i ctrl_zs = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  const __m128i zeros = _mm_setzero_si128();
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes up to 26 are rare within a line: the three that stop it are looked for only in
    // sixteen bytes that hold one (the smaller of it and 26 is the byte itself).
    const unsigned low =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, ctrl_zs), v)));
    if (!low) continue;
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, crs), _mm_cmpeq_epi8(v, zeros)), _mm_cmpeq_epi8(v, ctrl_zs));
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (!m) {
      control_before = true;
      continue;
    }
    const int at = std::countr_zero(m);
    if (low & ((1u << at) - 1)) control_before = true;
    return p + at;
  }
#endif
  control_before = true;  // the shorter steps below do not tell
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

inline const unsigned char* first_line_stop(const unsigned char* p, const unsigned char* e) {
  bool control_before = false;
  return first_line_stop(p, e, control_before);
}

// The first byte in [p, e) that is below 14 (CR, LF, NUL, TAB and the other control bytes) or
// a Ctrl-Z. `e` when there is none.
inline const unsigned char* first_control_byte(const unsigned char* p, const unsigned char* e) {
  using namespace line_bytes_detail;
#if defined(__SSE2__)
  const __m128i thirteens = _mm_set1_epi8(13);
  const __m128i ctrl_zs = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte is below 14 when the smaller of it and 13 is the byte itself.
    const __m128i stops =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, thirteens), v), _mm_cmpeq_epi8(v, ctrl_zs));
    if (int m = _mm_movemask_epi8(stops)) return p + std::countr_zero(static_cast<unsigned>(m));
  }
#endif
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
