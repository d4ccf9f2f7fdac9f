#include <gtest/gtest.h>

#include "failure.h"
#include "text.h"

namespace {

struct mid_case {
  Text t;
  int start, count;
  Text want;
};

const mid_case kMidCases[] = {
    {"ABC", 1, 2, "AB"}, {"ABC", 2, 5, "BC"}, {"ABC", 4, 1, ""}, {"ABC", 3, 32767, "C"},
    {"", 1, 1, ""},      {Text(32767, 'x'), 32767, 1, "x"},
};

TEST(TextMid, Cases) {
  for (const auto& c : kMidCases)
    EXPECT_EQ(text_mid(c.t, c.start, c.count), c.want) << c.start << "," << c.count;
}

}  // namespace
