// The channels' search for the control bytes that end or break a line, against a byte-by-byte
// reading of the same buffer: every byte value at every place of three eight-byte steps and of
// the short tail, behind fillers that a carry or a high bit could mistake for a stop.
#include "line_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool is_control(unsigned char b) {
  return b < 27;
}

size_t first_of(const std::vector<unsigned char>& v, size_t from) {
  size_t i = from;
  while (i < v.size() && !is_control(v[i])) ++i;
  return i;
}

// Fillers next to the byte under test: a letter, 27 and 28 (the first bytes that are no control
// byte), and bytes that are control bytes but for the high bit.
const unsigned char kFillers[] = {'A', 27, 28, 127, 128, 129, 138, 141, 154, 155, 255};

TEST(LineBytes, FindTheFirstControlByteAsAByteByByteReadingDoes) {
  constexpr size_t kSize = 29;  // three steps of eight, then five bytes one at a time
  for (unsigned char filler : kFillers) {
    for (size_t at = 0; at < kSize; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::vector<unsigned char> v(kSize, filler);
        v[at] = static_cast<unsigned char>(value);
        if (at + 1 < kSize) v[at + 1] = 13;  // a second stop, which must not win
        for (size_t from : {size_t{0}, size_t{1}, at}) {
          if (from > at) continue;
          const unsigned char* got = first_control_byte(v.data() + from, v.data() + v.size());
          ASSERT_EQ(static_cast<size_t>(got - v.data()), first_of(v, from))
              << "filler " << int{filler} << ", byte " << value << " at " << at
              << ", searched from " << from;
        }
      }
    }
  }
}

TEST(LineBytes, AnEmptyRangeOrOneWithoutStopsGivesItsEnd) {
  const unsigned char text[] = "R:930415/1532Z @:QX0ABC.#SOCAL.CA.USA.NA [ANYTOWN] Z:92001";
  const unsigned char* end = text + sizeof text - 1;  // without the NUL
  EXPECT_EQ(first_control_byte(text, text), text);
  EXPECT_EQ(first_control_byte(text, end), end);
  EXPECT_EQ(first_control_byte(text, end + 1), end) << "the NUL after the text";
}

}  // namespace
