// A station over a month of nights: calls that share their digit and suffix often, route lines
// harvested every hour as talviren appends them, and a merge every night. After each night no
// call stands twice in HLOOKUP.BB (and --check finds nothing, where the file began in order);
// at the end every call that gave a record stands on exactly one line, with an address that was
// harvested for it. Which of two addresses one harvest gives a call wins is not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "harvest_intake.h"
#include "lookup_record.h"
#include "update_station.h"

namespace {

// The addresses of the USA first; a station of every country hears the ones from abroad too.
const char* const kAddresses[] = {".#SOCAL.CA.USA.NA", ".#NOCAL.CA.USA.NA", ".TX.USA.NA",
                                  ".#WTX.TX.USA.NA",   ".NY.USA.NA",        ".FL.USA.NA",
                                  ".#BAY.DEU.EURO",    ".#TOR.ON.CAN.NOAM", ".GBR.EU",
                                  ".#TOK.JPN.ASIA"};
constexpr size_t kAddressCount = 6;  // the addresses of the USA

// 400 calls as route lines write them, many of them twins: one- and two-letter prefixes before
// the same digit and suffix (W6ABC, K6ABC, KA6ABC), two-letter suffixes, and six-character calls
// whose field is seven characters wide (N0ABCL beside N0ABC).
std::vector<std::string> station_calls(std::mt19937& random) {
  const char* const prefixes[] = {"K", "W", "N", "A", "KA", "KB", "WA", "WB"};
  const char* const suffixes[] = {"ABC", "ABD", "XY", "XYZ", "QRS", "QR"};
  std::vector<std::string> all;
  for (const char* prefix : prefixes)
    for (char digit = '0'; digit <= '9'; ++digit)
      for (const char* suffix : suffixes) {
        const std::string call = prefix + std::string(1, digit) + suffix;
        all.push_back(call);
        if (std::string(prefix).size() == 1 && std::string(suffix).size() == 3)
          all.push_back(call + (random() % 2 ? "L" : "M"));
      }
  std::shuffle(all.begin(), all.end(), random);
  all.resize(400);
  return all;
}

std::string route_line(const std::string& call, size_t address) {
  return "R:240101/1200Z @:" + call + kAddresses[address];
}

// The lines of a lookup file, by its call fields.
std::map<std::string, std::vector<std::string>> lines_by_call(const std::string& lookup) {
  std::map<std::string, std::vector<std::string>> calls;
  for (const std::string& line : lines_of(lookup))
    calls[std::string(call_field_of(line))].push_back(line);
  return calls;
}

enum class start { empty, sorted_by_call_then_sort, sorted_by_call };

// A month of nights of a station that starts as `how` says and keeps records of `scope`.
void live_a_month(start how, record_scope scope = record_scope::usa) {
  std::mt19937 random(24);
  const size_t address_count =
      scope == record_scope::world ? sizeof kAddresses / sizeof kAddresses[0] : kAddressCount;
  const std::vector<std::string> calls = station_calls(random);
  std::vector<size_t> address(calls.size());
  for (size_t& a : address) a = random() % address_count;
  update_station s;
  if (scope == record_scope::world) choose_world_records(s);
  write_file(s.msg("HLOOKUP.OLD"), "");  // a station that has run before

  std::map<std::string, std::set<std::string>> harvested;  // call field: addresses harvested
  std::vector<std::string> lookup;
  if (how != start::empty) {
    // Half the calls, from elsewhere, sorted by the call as it is written.
    std::vector<std::pair<std::string, std::string>> by_call;
    for (size_t i = 0; i < calls.size(); i += 2)
      by_call.emplace_back(calls[i],
                           intake_record_of(route_line(calls[i], address[i]), scope).record);
    std::sort(by_call.begin(), by_call.end());
    for (const auto& [call, record] : by_call) lookup.push_back(record);
  }
  s.lookup(lookup);
  if (how == start::sorted_by_call_then_sort) {
    process_result sorted = run_in_process(morskale_main, s.home(), {"--sort"});
    ASSERT_EQ(sorted.status, 0) << sorted.out << sorted.err;
  }

  const std::string where_start =
      std::string(scope == record_scope::world ? "of every country, " : "") +
      (how == start::empty            ? "from an empty file"
       : how == start::sorted_by_call ? "from a file sorted by call"
                                      : "from a file sorted by call, then --sort");
  for (int night = 1; night <= 30; ++night) {
    const std::string where = where_start + ", night " + std::to_string(night);
    std::vector<std::string> harvest = lines_of(s.file("LOOKUP.IN"));
    if (harvest.size() == 1 && harvest[0] == "<missing>") harvest.clear();
    for (int hour = 0; hour < 24; ++hour) {
      // Some stations are heard every hour, most now and then; each once an hour, as talviren
      // appends the first route line of each station of its run.
      std::set<size_t> heard;
      for (int message = 0; message < 12; ++message)
        heard.insert(message < 4 ? random() % 40 : random() % calls.size());
      for (size_t i : heard) {
        if (random() % 200 == 0) address[i] = random() % address_count;  // the station moved
        // Mail from before the move still comes in now and then.
        const size_t a = random() % 10 == 0 ? random() % address_count : address[i];
        const std::string line = route_line(calls[i], a);
        const Text record = intake_record_of(line, scope).record;
        ASSERT_FALSE(record.empty()) << line;
        harvested[std::string(call_field_of(record))].insert(address_text(record));
        harvest.push_back(line);
      }
    }
    s.harvest(harvest);
    process_result r = s.run();
    ASSERT_EQ(r.status, 0) << where << r.out << r.err;
    // The first night starts the heard file, and says so last.
    const std::string started = "morskale: HEARD.DAT: not found; the heard file is started anew\n";
    EXPECT_EQ(r.err.ends_with(started), night == 1) << where << r.err;
    if (night == 1) r.err.resize(r.err.size() - started.size());
    const std::string warning = "(the run went through; morskale --sort puts it right)\n";
    if (how == start::sorted_by_call) {
      EXPECT_TRUE(r.err.ends_with(warning)) << where << r.err;
    } else {
      EXPECT_EQ(r.err, "") << where;
      process_result check = run_in_process(morskale_main, s.home(), {"--check"});
      EXPECT_EQ(check.status, 0) << where << check.out;
    }
    for (const auto& [call, lines] : lines_by_call(s.file("HLOOKUP.BB")))
      ASSERT_EQ(lines.size(), 1u) << where << ": \"" << call << "\" stands on more lines";
  }
  // The nights' harvests may have left lines for the next run; the station catches up.
  for (int run = 0; run < 10 && file_exists(s.msg("LOOKUP.IN")); ++run)
    ASSERT_EQ(s.run().status, 0) << where_start;
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN"))) << where_start;
  const auto lines = lines_by_call(s.file("HLOOKUP.BB"));
  for (const auto& [call, addresses] : harvested) {
    const auto found = lines.find(call);
    ASSERT_NE(found, lines.end()) << where_start << ": \"" << call << "\" is not in HLOOKUP.BB";
    ASSERT_EQ(found->second.size(), 1u) << where_start << ": \"" << call << "\"";
    EXPECT_EQ(addresses.count(address_text(found->second[0])), 1u)
        << where_start << ": " << found->second[0] << " holds an address never harvested";
  }
}

// The shipped schedule, a harvest every hour and an update every night, for a week on a station
// of 120 stations that hears 20 messages an hour, each with the route lines of the BBSes it came
// through: a night's harvest holds far more lines than a run's 500 places, but the same calls
// again and again. Repeats take no place, so every night reads the whole harvest of the day.
TEST(StationNights, TheShippedScheduleNeverFallsBehind) {
  std::mt19937 random(26);
  std::vector<std::string> calls = station_calls(random);
  calls.resize(120);
  update_station s;
  s.lookup({});
  std::vector<std::string> harvest;
  for (int night = 1; night <= 7; ++night) {
    for (int hour = 0; hour < 24; ++hour) {
      // talviren appends the first route line of each station of its run, and the last message
      // of the run before again.
      std::set<size_t> heard;
      for (int message = 0; message < 20; ++message)
        for (int hop = 0; hop < 4; ++hop) heard.insert(random() % calls.size());
      for (size_t i : heard) harvest.push_back(route_line(calls[i], i % kAddressCount));
      harvest.push_back(harvest.back());
    }
    ASSERT_GT(harvest.size(), 1000u) << "night " << night;
    s.harvest(harvest);
    process_result r = s.run();
    ASSERT_EQ(r.status, 0) << "night " << night << r.out << r.err;
    std::vector<std::string> left = lines_of(s.file("LOOKUP.IN"));
    if (left.size() == 1 && left[0] == "<missing>") left.clear();
    EXPECT_LT(left.size(), 500u) << "night " << night << ": " << r.err;
    harvest = left;
  }
  EXPECT_EQ(lines_of(s.file("HLOOKUP.BB")).size(), calls.size());
}

TEST(StationNights, FromAnEmptyLookupFile) {
  live_a_month(start::empty);
}

TEST(StationNights, FromAFileSortedByCallAndPutInOrderFirst) {
  live_a_month(start::sorted_by_call_then_sort);
}

TEST(StationNights, FromAFileSortedByCallLeftAsItIs) {
  live_a_month(start::sorted_by_call);
}

// A station of every country: records from abroad among the US ones, night after night.
TEST(StationNights, OfEveryCountryFromAnEmptyLookupFile) {
  live_a_month(start::empty, record_scope::world);
}

}  // namespace
