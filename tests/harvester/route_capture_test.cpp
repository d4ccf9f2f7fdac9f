#include "route_capture.h"

#include <gtest/gtest.h>

#include "channel.h"
#include "harvest_channels.h"
#include "work_dir.h"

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

// The capture on its own: a table and the harvest file open on its channel, no scan around it.
class Capture : public work_dir {};

TEST_F(Capture, AppendsTheFirstLineOfEachStationAndSaysWhenTheTableIsFull) {
  harvest_table table;
  open_file("LOOKUP.IN", mode_append, kHarvestChannel);
  const Text first = "R:240101/1200Z @:QX0ABC.CA.USA.NA";
  EXPECT_FALSE(capture_route_line(table, first));
  EXPECT_FALSE(capture_route_line(table, "R:240102/1200Z @:QX0ABC.TX.USA.NA"));  // same key
  EXPECT_FALSE(capture_route_line(table, "R:240101/1200Z @:qx0abc.CA.USA.NA"));  // case counts
  for (int n = 3; n < kHarvestTableFull; ++n)
    EXPECT_FALSE(capture_route_line(table, "R:240101/1200Z @Q" + std::to_string(100000 + n)));
  // A known station at 498 keeps the table below full; the 499th new one fills it.
  EXPECT_FALSE(capture_route_line(table, first));
  EXPECT_TRUE(capture_route_line(table, "R:240101/1200Z @:QLAST"));
  EXPECT_TRUE(capture_route_line(table, first));  // full stays full
  close_all();
  const std::vector<std::string> lines = lines_of(contents("LOOKUP.IN"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kHarvestTableFull));
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "R:240101/1200Z @:qx0abc.CA.USA.NA");
  EXPECT_EQ(lines.back(), "R:240101/1200Z @:QLAST");
  EXPECT_EQ(table.keys.size(), static_cast<size_t>(kHarvestTableFull));
}

TEST_F(Capture, KeysThatDifferInOneByteOrInLengthAreDifferentStations) {
  // Keys alike but for their length, a blank, the order of their bytes, any one of seven bytes,
  // or a high byte: each is a station of its own.
  const Text keys[] = {"",         "A",       "A ",       " A",
                       "AB",       "BA",      "ABCDEF",   "ABCDEFG",
                       "ABCDEFH",  "BBCDEFG", "\xff",
                       "\xff\x41",  // 0xFF, then "A"
                       "A\xff",    "\x01",    "\x01\x01", "ABCDEG",
                       "ABDDEFG",  "ABCXEFG", "ABCDXFG",  "\xff\xff\xff\xff\xff\xff\xff"};
  harvest_table table;
  open_file("LOOKUP.IN", mode_append, kHarvestChannel);
  for (int round = 0; round < 2; ++round)
    for (const Text& key : keys) EXPECT_FALSE(capture_route_line(table, "R:240101/1200Z @" + key));
  close_all();
  const std::vector<std::string> lines = lines_of(contents("LOOKUP.IN"));
  ASSERT_EQ(lines.size(), std::size(keys));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "R:240101/1200Z @" + keys[i]);
  EXPECT_EQ(table.keys.size(), std::size(keys));
}

}  // namespace
