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

// The station of a route line is its BBS key: the up to 7 characters after its first "@", the
// first 7 characters of the line without one. Two lines of one station give one harvest line.
struct station_case {
  Text first, second;
  bool same_station;
};

const station_case kStationCases[] = {
    {"R:930101/1200Z @:QX0ABC.CA.USA", "R:930102/0000Z 9@:QX0ABC.TX.USA", true},
    {"R:930101/1200Z @:QX0ABC.CA.USA", "R:930101/1200Z @:QX0ABD.CA.USA", false},
    {"R:930101/1200Z @:QX0ABC.CA.USA", "R:930101/1200Z @:qx0abc.CA.USA", false},  // case counts
    {"R:930101/1200Z @:QX0ABCD", "R:930101/1200Z @:QX0ABCE", true},  // only seven characters
    {"R:930101/1200Z no station", "R:930101 other words", true},     // no "@": the first seven
    {"R:930", "R:9301", false},
    {"R:930101/1200Z @", "R:930102/0000Z @", true},          // "@" last: the empty key
    {"R:930101/1200Z @ABC", "R:930101/1200Z @ABCD", false},  // fewer than seven after it
    {"R:930101 @Q0A@Q0B", "R:930102 @Q0A@Q0B.X", true},      // only the first "@" counts
    {"R:930101 @A", "R:930101 @A ", false},
    {"R:930101 @\xff\x41", "R:930101 @\xff", false},
};

// A line holding an LF (one that ran over LF-only line ends) is left out whole: its station is
// not taken as seen, so the station's next line is the one written.
TEST_F(Capture, ALineHoldingAnLfIsNeitherRecordedNorWritten) {
  harvest_table table;
  open_file("LOOKUP.IN", mode_output, kHarvestChannel);
  EXPECT_FALSE(
      capture_route_line(table, "R:930101/1200Z @:QX0ABC.CA.USA\nR:930101/1200Z @:QX0DEF"));
  EXPECT_EQ(table.keys.size(), 0u);
  EXPECT_FALSE(capture_route_line(table, "R:930102/0000Z @:QX0ABC.TX.USA"));
  EXPECT_FALSE(capture_route_line(table, "R:930103/0000Z @:QX0ABC.NM.USA\n"));  // known already
  close_all();
  EXPECT_EQ(lines_of(contents("LOOKUP.IN")),
            std::vector<std::string>{"R:930102/0000Z @:QX0ABC.TX.USA"});
  EXPECT_EQ(table.keys.size(), 1u);
}

TEST_F(Capture, OneLinePerStation) {
  for (const auto& c : kStationCases) {
    harvest_table table;
    open_file("LOOKUP.IN", mode_output, kHarvestChannel);
    EXPECT_FALSE(capture_route_line(table, c.first));
    EXPECT_FALSE(capture_route_line(table, c.second));
    close_all();
    std::vector<std::string> want = {c.first};
    if (!c.same_station) want.push_back(c.second);
    EXPECT_EQ(lines_of(contents("LOOKUP.IN")), want) << c.first << " / " << c.second;
  }
}

}  // namespace
