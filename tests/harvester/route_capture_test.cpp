#include "route_capture.h"

#include <gtest/gtest.h>

namespace {

struct route_case {
  Text line;
  bool route;
};

// A route line starts "R:" and the first digit of its date, 1990s and current dates alike.
const route_case kRouteCases[] = {
    {"R:930101/1200Z @:QX0ABC.CA.USA", true},
    {"R:240415/1532Z 4411@:QX0ABC.#SOCAL.CA.USA.NA", true},
    {"R:0", true},
    {"R:", false},
    {"R: 930101/1200Z @:QX0ABC", false},
    {"R:A30101", false},
    {"r:930101/1200Z @:QX0ABC", false},
    {"R;930101", false},
    {" R:930101", false},
    {"", false},
};

TEST(IsRouteLine, Cases) {
  for (const auto& c : kRouteCases) EXPECT_EQ(is_route_line(c.line), c.route) << c.line;
}

struct key_case {
  Text line;
  Text key;
};

const key_case kKeyCases[] = {
    {"R:930101/1200Z @:QX0ABC.CA.USA", ":QX0ABC"},
    {"R:930101/1200Z 12@QX0ABC.CA.USA", "QX0ABC."},
    {"R:930101/1200Z no station", "R:93010"},  // no "@": the first seven characters
    {"R:930", "R:930"},
    {"R:930101/1200Z @", ""},          // "@" last: an empty key
    {"R:930101/1200Z @ABC", "ABC"},    // fewer than seven characters after it
    {"R:930101 @Q0A@Q0B", "Q0A@Q0B"},  // only the first "@" counts
};

TEST(BbsKey, Cases) {
  for (const auto& c : kKeyCases) EXPECT_EQ(bbs_key(c.line), c.key) << c.line;
}

}  // namespace
