/*
 * Checks the text functions row by row against tables of inputs, wanted results and wanted failure
 * codes, with the cases crowded around the ends of a text and the 32767-byte limit. Calls that may
 * be refused run inside failure_of, where 0 stands for success, and the result is then compared
 * with the table. Positions count from 1 throughout. The file-level tables copy kLongest, so it
 * has to stay defined above them: objects in one source file are initialised in the order they are
 * written.
 */
#include "text.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

const Text kLongest(32767, 'x');

struct mid_case {
  Text t;
  int start, count;
  Text want;
  int failure;
};

// The start is judged before anything else: 0 is refused even for an empty text with count 0,
// while a start past the end gives an empty text. The count is cut to what remains, so "ABC" from
// 2 for 5 gives "BC". Start and count both 32767 add up to 65534, beyond a signed 16-bit sum, and
// must still give one "x".
const mid_case kMidCases[] = {
    {"ABC", 1, 2, "AB", 0},
    {"ABC", 2, 5, "BC", 0},
    {"ABC", 4, 1, "", 0},
    {"ABC", 3, 32767, "C", 0},
    {"ABC", 3, 1, "C", 0},
    {"ABC", 1, 0, "", 0},
    {"ABC", 99, 0, "", 0},
    {"", 1, 1, "", 0},
    {"ABC", 0, 1, "", kIllegalFunctionCall},
    {"ABC", -1, 1, "", kIllegalFunctionCall},
    {"ABC", 1, -1, "", kIllegalFunctionCall},
    {"", 0, 0, "", kIllegalFunctionCall},
    {kLongest, 32767, 1, "x", 0},
    {kLongest, 32767, 32767, "x", 0},
    {kLongest, 1, 32767, kLongest, 0},
    {kLongest, 2, 32766, Text(32766, 'x'), 0},
    {Text("A\0B", 3), 2, 2, Text("\0B", 2), 0},
};

TEST(TextMid, Cases) {
  for (const auto& c : kMidCases) {
    Text got;
    EXPECT_EQ(failure_of([&] { got = text_mid(c.t, c.start, c.count); }), c.failure)
        << text_len(c.t) << " bytes, " << c.start << "," << c.count;
    // A refused call leaves got unassigned, so there is no result to compare.
    if (!c.failure) {
      EXPECT_EQ(got, c.want) << text_len(c.t) << " bytes, " << c.start << "," << c.count;
    }
  }
}

TEST(TextMid, WithoutCountGoesToTheEnd) {
  const std::pair<Text, int> cases[] = {{"ROUTE", 2}, {"ROUTE", 5}, {"ROUTE", 6}, {kLongest, 1}};
  // Paired with cases by index, so the two arrays must keep the same length and order. Start 6 in
  // the five-letter "ROUTE" is just past the end and gives an empty text.
  const Text wants[] = {"OUTE", "E", "", kLongest};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(text_mid(cases[i].first, cases[i].second), wants[i]) << "row " << i;
}

struct side_case {
  Text t;
  int n;
  Text left, right;
  int failure;
};

// One count drives both functions, which must accept and refuse alike. A count above the length
// gives the whole text; a negative one fails even on an empty text.
const side_case kSideCases[] = {
    {"ABC", 0, "", "", 0},
    {"ABC", 1, "A", "C", 0},
    {"ABC", 2, "AB", "BC", 0},
    {"ABC", 3, "ABC", "ABC", 0},
    {"ABC", 5, "ABC", "ABC", 0},
    {"", 0, "", "", 0},
    {"", 4, "", "", 0},
    {"ABC", -1, "", "", kIllegalFunctionCall},
    {"", -1, "", "", kIllegalFunctionCall},
    {kLongest, 32767, kLongest, kLongest, 0},
};

TEST(TextLeftRight, Cases) {
  for (const auto& c : kSideCases) {
    Text left, right;
    EXPECT_EQ(failure_of([&] { left = text_left(c.t, c.n); }), c.failure) << c.t << "," << c.n;
    EXPECT_EQ(failure_of([&] { right = text_right(c.t, c.n); }), c.failure) << c.t << "," << c.n;
    if (c.failure) continue;
    EXPECT_EQ(left, c.left) << c.t << "," << c.n;
    EXPECT_EQ(right, c.right) << c.t << "," << c.n;
  }
}

struct find_case {
  Text t, p;
  int want;
};

// The result is the position of the first match, or 0 for none. An empty pattern is found at 1,
// except in an empty text, where the answer is 0. Case matters: "B" is not in "abc".
const find_case kFindCases[] = {
    {"ABC", "", 1},
    {"", "A", 0},
    {"", "", 0},
    {"ABC", "A", 1},
    {"ABC", "C", 3},
    {"ABC", "BC", 2},
    {"ABCABC", "BC", 2},
    {"AAB", "AB", 2},
    {"ABC", "ABCD", 0},
    {"ABC", "ABC", 1},
    {"abc", "B", 0},
    {"R:X@N6XYZ", "@", 4},
    {kLongest + "", "y", 0},
    {Text(32766, 'x') + "y", "y", 32767},
};

TEST(TextFind, Cases) {
  for (const auto& c : kFindCases)
    EXPECT_EQ(text_find(c.t, c.p), c.want) << text_len(c.t) << " bytes, \"" << c.p << "\"";
}

// Byte 0xE9 must read as 233; taken through a signed char it would come out as -23.
TEST(TextCodeAt, MissingCharactersReadAsZero) {
  const struct {
    Text t;
    int i, want;
  } cases[] = {{"AB", 1, 65}, {"AB", 2, 66}, {"AB", 3, 0},
               {"AB", 0, 0},  {"", 1, 0},    {"\xe9", 1, 233}};
  for (const auto& c : cases) EXPECT_EQ(text_code_at(c.t, c.i), c.want) << c.t << "," << c.i;
}

TEST(TextUpper, OnlyTheTwentySixLettersChange) {
  Text all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  Text got = text_upper(all);
  // Stops the test on a wrong length, since the loop below indexes all 256 bytes.
  ASSERT_EQ(text_len(got), 256);
  for (int b = 0; b < 256; ++b) {
    int want = b >= 'a' && b <= 'z' ? b - 32 : b;
    EXPECT_EQ(static_cast<unsigned char>(got[static_cast<size_t>(b)]), want) << "byte " << b;
  }
}

TEST(TextSpaces, Cases) {
  EXPECT_EQ(text_spaces(0), "");
  EXPECT_EQ(text_spaces(3), "   ");
  EXPECT_EQ(text_spaces(32767), Text(32767, ' '));
  EXPECT_EQ(failure_of([] { text_spaces(-1); }), kIllegalFunctionCall);
}

struct join_case {
  size_t a, b;
  int failure;
};

// The limit applies to the sum: 32766 + 1 fits exactly, 32767 + 1 does not, and 20000 + 20000
// fails though each part is short enough.
TEST(TextJoin, LimitIs32767Bytes) {
  const join_case cases[] = {{0, 0, 0},
                             {3, 4, 0},
                             {32766, 1, 0},
                             {32767, 0, 0},
                             {0, 32767, 0},
                             {32767, 1, kIllegalFunctionCall},
                             {1, 32767, kIllegalFunctionCall},
                             {20000, 20000, kIllegalFunctionCall}};
  for (const auto& c : cases) {
    Text a(c.a, 'a'), b(c.b, 'b'), got;
    EXPECT_EQ(failure_of([&] { got = text_join(a, b); }), c.failure) << c.a << "+" << c.b;
    if (!c.failure) {
      EXPECT_EQ(got, a + b) << c.a << "+" << c.b;
    }
  }
}

struct overwrite_case {
  Text v;
  int start, count;
  Text s, want;
  int failure;
};

// The bytes replaced are the least of count, the length of s and what is left of v: "ABCDE" from 4
// with 5 and "xyz" gives min(5, 3, 2) = 2, so "ABCxy". Unlike text_mid, a start past the end is
// refused, even with count 0.
const overwrite_case kOverwriteCases[] = {
    {"ABCDE", 2, 2, "xyz", "AxyDE", 0},
    {"ABCDE", 4, 5, "xyz", "ABCxy", 0},
    {"ABCDE", 1, 10, "x", "xBCDE", 0},
    {"ABCDE", 5, 1, " ", "ABCD ", 0},
    {"ABCDE", 5, 9, "xyz", "ABCDx", 0},
    {"ABCDE", 2, 0, "xyz", "ABCDE", 0},
    {"ABCDE", 2, 3, "", "ABCDE", 0},
    {"ABCDE", 1, 5, "vwxyz", "vwxyz", 0},
    {"ABC", 0, 1, "x", "ABC", kIllegalFunctionCall},
    {"ABC", 4, 1, "x", "ABC", kIllegalFunctionCall},
    {"", 1, 1, "x", "", kIllegalFunctionCall},
    {"", 1, 0, "", "", kIllegalFunctionCall},
    {"ABC", 1, -1, "x", "ABC", kIllegalFunctionCall},
};

TEST(TextOverwrite, Cases) {
  for (const auto& c : kOverwriteCases) {
    Text v = c.v;
    EXPECT_EQ(failure_of([&] { text_overwrite(v, c.start, c.count, c.s); }), c.failure)
        << c.v << "," << c.start << "," << c.count << "," << c.s;
    // Compared after failures too: a refused overwrite must leave v as it was.
    EXPECT_EQ(v, c.want) << c.v << "," << c.start << "," << c.count << "," << c.s;
  }
}

struct order_case {
  Text a, b;
  int want;  // -1 a orders before b, 0 equal, 1 after
};

const order_case kOrderCases[] = {
    {"AB", "ABC", -1},
    {"a", "Z", 1},
    {"A", "A", 0},
    {"", "A", -1},
    {"", "", 0},
    {"AB", "A", 1},
    {"ab", "AB", 1},
    {"\x80", "\x7f", 1},
    {"\xff", "a", 1},
    {"A ", "A", 1},
    {Text("A\0", 2), "A", 1},
    {"B", "AZZZ", 1},
    {"W6ABC ", "W6AB", 1},
};

TEST(TextOrder, UnsignedBytesShorterBeginningFirst) {
  for (const auto& c : kOrderCases) {
    // Built from < alone, in both directions, so that == can be checked against it separately
    // below.
    int got = c.a < c.b ? -1 : c.b < c.a ? 1 : 0;
    EXPECT_EQ(got, c.want) << visible(c.a) << " vs " << visible(c.b);
    EXPECT_EQ(c.a == c.b, c.want == 0) << visible(c.a) << " vs " << visible(c.b);
  }
}

}  // namespace
