// line_bytes.h: finding the bytes that end or break a line in a buffer, many bytes at a time.
//
// Both searches give exactly the first such byte, as a byte-by-byte loop would. They test
// thirty-two bytes per step where the processor has SSE2 (every x86-64), eight on any other
// little-endian machine: a lookup record of 30 bytes takes one step and a message's route line
// of 60 two, with no call made and a loop that the processor predicts.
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

#if defined(__SSE2__)
// Masks of the sixteen bytes at `p`, bit i for byte i: the bytes up to 26, the bytes that stop
// a line (CR, NUL, Ctrl-Z), and the control bytes (below 14, and Ctrl-Z). A byte is at most n
// when the smaller of it and n is the byte itself.
inline unsigned up_to_26(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(kCtrlZ)), v)));
}

inline unsigned line_stops(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCR)), _mm_cmpeq_epi8(v, _mm_setzero_si128())),
      _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ)));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

inline unsigned controls(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ)));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

// Where a line ends within one step whose bytes up to 26 are `low` and whose stops are `stops`
// (bit i for the step's byte i): the stop's place in the step, or -1 when there is none.
// Notes a byte up to 26 before the stop (or in a step without one) in `control_before`.
inline int line_stop_in_step(unsigned low, unsigned stops, bool& control_before) {
  if (!stops) {
    if (low) control_before = true;
    return -1;
  }
  const int at = std::countr_zero(stops);
  if (low & ((1u << at) - 1)) control_before = true;
  return at;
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
  // Thirty-two bytes a step while they last, which takes a usual lookup record in one step and a
  // route line in two or three, then sixteen. Bytes up to 26 are rare within a line: the three
  // that stop it are looked for only in a step that holds one.
  for (; e - p >= 32; p += 32) {
    const unsigned low = up_to_26(p) | up_to_26(p + 16) << 16;
    if (!low) continue;
    const int at = line_stop_in_step(low, line_stops(p) | line_stops(p + 16) << 16, control_before);
    if (at >= 0) return p + at;
  }
  if (e - p >= 16) {
    if (const unsigned low = up_to_26(p)) {
      const int at = line_stop_in_step(low, line_stops(p), control_before);
      if (at >= 0) return p + at;
    }
    p += 16;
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
  // Thirty-two bytes a step, then sixteen, as first_line_stop.
  for (; e - p >= 32; p += 32)
    if (const unsigned m = controls(p) | controls(p + 16) << 16) return p + std::countr_zero(m);
  if (e - p >= 16) {
    if (const unsigned m = controls(p)) return p + std::countr_zero(m);
    p += 16;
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

// first_control_byte over one buffer [p, e), line after line: with `control_byte_scan scan{e}`,
// next_control_byte(scan, p) gives what first_control_byte(p, e) gives, for a `p` that never
// goes back. Where the processor has
// SSE2 the control bytes of 64 bytes at a time are gathered into a word of bits, and each call
// takes the next bit: the search for one line's end no longer waits for the line before.
struct control_byte_scan {
  const unsigned char* end;
  const unsigned char* block = nullptr;  // the 64 bytes `bits` tells of; none at first
  uint64_t bits = 0;                     // bit i: block[i] is a control byte
};

inline const unsigned char* next_control_byte(control_byte_scan& scan, const unsigned char* p) {
#if defined(__SSE2__)
  using namespace line_bytes_detail;
  for (;;) {
    if (!scan.block || p >= scan.block + 64) {
      if (scan.end - p < 64) return first_control_byte(p, scan.end);
      scan.block = p;
      scan.bits = uint64_t{controls(p)} | uint64_t{controls(p + 16)} << 16 |
                  uint64_t{controls(p + 32)} << 32 | uint64_t{controls(p + 48)} << 48;
    }
    const uint64_t ahead = scan.bits >> (p - scan.block);
    if (ahead) return p + std::countr_zero(ahead);
    p = scan.block + 64;
  }
#else
  return first_control_byte(p, scan.end);
#endif
}
