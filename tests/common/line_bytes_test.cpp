// The searches for line ends and control bytes, against a byte-by-byte reading of the same
// buffer: every byte value at every place of both halves of a thirty-two-byte step, of a
// sixteen-byte step, of an eight-byte step and of the short tail, behind fillers that a borrow
// or a high bit could mistake for a stop.
#include "line_bytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

bool is_line_stop(unsigned char b) {
  return b == 13 || b == 0 || b == 26;
}
bool is_control(unsigned char b) {
  return b < 14 || b == 26;
}

size_t first_of(const std::vector<unsigned char>& v, size_t from, size_t to,
                bool (*stop)(unsigned char)) {
  size_t i = from;
  while (i < to && !stop(v[i])) ++i;
  return i;
}

struct search {
  const char* what;
  const unsigned char* (*find)(const unsigned char*, const unsigned char*);
  bool (*stop)(unsigned char);
};
const search kSearches[] = {
    {"first_line_stop", first_line_stop, is_line_stop},
    {"first_control_byte", first_control_byte, is_control},
};

// Fillers next to the byte under test: a letter, the bytes just above and below the limits,
// bytes with the high bit set, and 27 (one above Ctrl-Z).
const unsigned char kFillers[] = {'A', 14, 15, 27, 25, 12, 127, 128, 141, 142, 255};

// One buffer of the walk: `filler` throughout, the byte under test `value` at `at`, then a CR
// that a borrow from it might mark, searched from `from`.
struct probe {
  std::vector<unsigned char> v;
  unsigned char filler;
  size_t at;
  int value;
  size_t from;
  const unsigned char* begin() const { return v.data() + from; }
  const unsigned char* end() const { return v.data() + v.size(); }
};

std::ostream& operator<<(std::ostream& out, const probe& p) {
  return out << "filler " << int{p.filler} << ", byte " << p.value << " at " << p.at
             << ", searched from " << p.from;
}

// Calls `check(p)` for every probe: every filler, every byte value at every place of a
// thirty-two-byte step, a sixteen-byte one, an eight-byte one and a tail of five, searched from
// the start, from the second byte and from the byte itself.
template <typename F>
void walk_probes(F check) {
  constexpr size_t kSize = 61;
  for (unsigned char filler : kFillers) {
    for (size_t at = 0; at < kSize; ++at) {
      for (int value = 0; value < 256; ++value) {
        probe p{std::vector<unsigned char>(kSize, filler), filler, at, value, 0};
        p.v[at] = static_cast<unsigned char>(value);
        if (at + 1 < kSize) p.v[at + 1] = 13;
        for (size_t from : {size_t{0}, size_t{1}, at}) {
          if (from > at) continue;
          p.from = from;
          check(p);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(LineBytes, FindTheFirstStopAsAByteByByteReadingDoes) {
  for (const search& s : kSearches) {
    walk_probes([&](const probe& p) {
      const unsigned char* got = s.find(p.begin(), p.end());
      ASSERT_EQ(static_cast<size_t>(got - p.v.data()), first_of(p.v, p.from, p.v.size(), s.stop))
          << s.what << ": " << p;
    });
  }
}

// The search for a line's end tells whether a byte below 27 stands before the stop: never
// "none" when there is one, and exactly so wherever the steps of sixteen bytes or more found the
// stop.
TEST(LineBytes, TheLineStopTellsOfControlBytesBeforeIt) {
  walk_probes([](const probe& p) {
    bool control = false;
    const unsigned char* got = first_line_stop(p.begin(), p.end(), control);
    const size_t stop = first_of(p.v, p.from, p.v.size(), is_line_stop);
    ASSERT_EQ(static_cast<size_t>(got - p.v.data()), stop) << p;
    bool any = false;
    for (size_t i = p.from; i < stop; ++i) any |= p.v[i] < 27;
    if (any) {
      ASSERT_TRUE(control) << p;
    }
#if defined(__SSE2__)
    if (stop - p.from < (p.v.size() - p.from) / 16 * 16) {
      ASSERT_EQ(control, any) << p;
    }
#endif
  });
}

// The scan for control bytes line after line gives, at every step, what the search from that
// place gives: buffers of every length up to 300 with control bytes at scattered places, walked
// as a merge walks them (on past each line end) and in jumps.
TEST(LineBytes, TheScanForControlBytesFollowsTheSearch) {
  uint32_t seed = 12345;
  auto random = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  const unsigned char kControls[] = {13, 10, 0, 9, 26, 1};
  for (size_t size = 0; size <= 300; ++size) {
    for (int round = 0; round < 20; ++round) {
      std::vector<unsigned char> v(size, 'A');
      const uint32_t count = random(8);
      for (uint32_t k = 0; k < count && size > 0; ++k)
        v[random(static_cast<uint32_t>(size))] = kControls[random(std::size(kControls))];
      const unsigned char* e = v.data() + v.size();
      control_byte_scan scan{e};
      for (size_t from = 0; from < size;) {
        const unsigned char* got = next_control_byte(scan, v.data() + from);
        ASSERT_EQ(got, first_control_byte(v.data() + from, e))
            << "size " << size << ", round " << round << ", from " << from;
        from = static_cast<size_t>(got - v.data()) + 1 + random(3) * random(40);  // on, or a jump
      }
    }
  }
}

TEST(LineBytes, AnEmptyRangeOrOneWithoutStopsGivesItsEnd) {
  const unsigned char text[] = "R:930415/1532Z @:QX0ABC.#SOCAL.CA.USA.NA [ANYTOWN] Z:92001";
  const unsigned char* end = text + sizeof text - 1;  // without the NUL
  for (const search& s : kSearches) {
    EXPECT_EQ(s.find(text, text), text) << s.what;
    EXPECT_EQ(s.find(text, end), end) << s.what;
    EXPECT_EQ(s.find(text, end + 1), end) << s.what << ": the NUL after the text";
  }
}

}  // namespace
