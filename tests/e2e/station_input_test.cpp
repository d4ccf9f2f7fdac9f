// Both programs, in-process, on station files that an unlucky or hostile station leaves: a
// harvest and a log that a killed run left ending in half a line.
#include <gtest/gtest.h>

#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

std::string route(const std::string& call) {
  return "R:240415/1532Z 4411@:" + call + ".#SOCAL.CA.USA.NA [Anytown] Z:92001";
}

struct input_station : station {
  std::string file(const std::string& name) const {
    return read_file(msg(name)).value_or("<missing>");
  }
  process_result harvest() { return run_in_process(talviren_main, home()); }
  process_result update() { return run_in_process(morskale_main, home()); }
};

// Messages 1 to 3, one station each; the lookup file holds one other station, the harvest the
// lines an earlier run left.
void set_up(input_station& s, const std::string& harvest) {
  const char* calls[] = {"QX0AAA", "QX1ARR", "QX2BBB"};
  for (int n = 1; n <= 3; ++n)
    write_file(s.msg("BB" + std::to_string(n) + ".MSG"),
               crlf({route(calls[n - 1]), "From: " + std::string(calls[n - 1]), "", "text"}));
  write_file(s.msg("HLOOKUP.BB"), crlf({" Q5DDD      .NY.USA.NA"}));
  write_file(s.msg("LOOKUP.IN"), harvest);
}

// A run killed in the middle of its write left half of the first message's line after the lines
// of an earlier run, and did not move the counter. The next harvest starts on a line of its
// own, so the merge gets what a harvest without the half line gives: no garbage record (such
// as "QX0AR:      .#SOCAL.CA.USA.NA" from the line cut after "QX0A" and the line after it), and
// no station lost. The log's half record is ended the same way before the merge appends.
TEST(StationInput, HalfALineLeftByAKilledRunIsEndedBeforeTheNextHarvest) {
  const std::string whole = crlf({route("QX9ZZZ")});
  const std::string half_lines[] = {route("QX0AAA").substr(0, 25), "R:240415/15", "R"};
  input_station clean;
  set_up(clean, whole);
  ASSERT_EQ(clean.harvest().status, 0);
  ASSERT_EQ(clean.update().status, 0);
  ASSERT_EQ(lines_of(clean.file("HLOOKUP.BB")).size(), 5u) << clean.file("HLOOKUP.BB");

  for (const std::string& half : half_lines) {
    input_station s;
    set_up(s, whole + half);
    const std::string half_record = "QX7ABC      .NY.U";  // the log's last write cut short too
    write_file(s.msg("NEWADR.IN"), half_record);
    process_result r = s.harvest();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(s.file("LOOKUP.IN").substr(0, whole.size() + half.size() + 2), whole + half + "\r\n")
        << half;
    r = s.update();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(clean.file("HLOOKUP.BB"))) << half;
    EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(half_record + "\r\n" + clean.file("NEWADR.IN")))
        << half;
  }
}

}  // namespace
