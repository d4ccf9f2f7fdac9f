// Weeks of hourly harvests on one station whose mail arrives, is written in steps, kept fresh,
// dropped and expired, on a clock the test runs: no run starts the harvest over, and every
// message a run could see whole reaches the harvest file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "file_system.h"
#include "message_scan.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

long long g_sim_now = 0;
long long sim_clock() {
  return g_sim_now;
}

std::string route_of(int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "R:240101/1200Z 1@:QX%04d.CA.USA.NA", n);
  return buf;
}

// The message a harvested line came from: the number after "@:QX".
int message_of(const std::string& line) {
  const size_t at = line.find("@:QX");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 4);
}

enum class event_kind { write_whole, write_partial, complete, touch, remove };

struct event {
  long long time;
  event_kind kind;
  int message;
  int partial = 0;  // write_partial: 0 empty, 1 route lines only, 2 inside a route line
};

// What the station does over the weeks, drawn from `seed`.
struct station_life {
  std::vector<event> events;  // by time
  long long start = 0, end = 0;
};

constexpr long long kHour = 3600;
constexpr long long kMinute = 60;

station_life draw_life(unsigned seed, int hours) {
  std::mt19937 random(seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  station_life life;
  life.start = 1'000'000'000;
  life.end = life.start + hours * kHour;
  int next = 1;
  for (int hour = 0; hour < hours; ++hour) {
    const int arrivals = chance(40) ? 0 : 1 + static_cast<int>(random() % 3);
    std::vector<long long> minutes;
    for (int i = 0; i < arrivals; ++i)
      minutes.push_back(life.start + hour * kHour + 1 + static_cast<long long>(random() % 3590));
    std::sort(minutes.begin(), minutes.end());
    for (long long at : minutes) {
      const int n = next++;
      const int kind = static_cast<int>(random() % 100);
      // Written in steps: the station takes at most nine minutes over a message.
      const long long writing = kMinute + static_cast<long long>(random() % (8 * kMinute));
      if (kind < 65) {
        life.events.push_back({at, event_kind::write_whole, n});
        if (chance(4)) life.events.push_back({at + writing * 10, event_kind::remove, n});
      } else if (kind < 82) {
        life.events.push_back({at, event_kind::write_partial, n, static_cast<int>(random() % 3)});
        life.events.push_back({at + writing, event_kind::complete, n});
      } else if (kind < 90) {  // dropped before it was written whole
        life.events.push_back({at, event_kind::write_partial, n, static_cast<int>(random() % 3)});
        life.events.push_back({at + writing, event_kind::remove, n});
      } else {  // only route lines, which the station keeps changing for hours
        life.events.push_back({at, event_kind::write_partial, n, 1});
        const int touched = 1 + static_cast<int>(random() % 30);
        for (int h = 1; h <= touched; ++h)
          life.events.push_back({life.start + (hour + h) * kHour - kMinute, event_kind::touch, n});
      }
      // Expired after four days.
      life.events.push_back({at + 4 * 24 * kHour, event_kind::remove, n});
    }
  }
  std::stable_sort(life.events.begin(), life.events.end(),
                   [](const event& a, const event& b) { return a.time < b.time; });
  return life;
}

void set_time(const std::string& path, long long t) {
  const timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The message files as the station has them now, and which of them are whole.
struct station_files {
  const station& s;
  std::map<int, bool> whole;  // the messages there

  std::string path(int n) const { return s.msg(message_file_name(static_cast<float>(n))); }
  void apply(const event& e) {
    const std::string r = route_of(e.message);
    switch (e.kind) {
      case event_kind::write_whole:
      case event_kind::complete:
        write_file(path(e.message), crlf({r, "From: X", "", "text"}));
        whole[e.message] = true;
        break;
      case event_kind::write_partial: {
        const std::string bytes[] = {"", crlf({r}), r.substr(0, 26)};
        write_file(path(e.message), bytes[e.partial]);
        whole[e.message] = e.partial == 1;  // only route lines: a message as it stands
        break;
      }
      case event_kind::touch:
        if (!whole.count(e.message)) return;
        break;
      case event_kind::remove:
        std::remove(path(e.message).c_str());
        whole.erase(e.message);
        return;
    }
    set_time(path(e.message), e.time);
  }
};

// What one run did: the number it started from, the messages it harvested, what it wrote back.
struct run_record {
  float stored;
  std::set<int> harvested;
  float written;
};

// Why a run may harvest a message that an earlier run harvested already: the run starts at it
// (a run reads its stored message again), or the run before harvested it and wrote back a
// number below it (it held a message still being written). Anything else is a harvest started
// over.
std::string unjustified_rereads(const std::vector<run_record>& runs) {
  std::set<int> harvested_before;
  std::string found;
  for (size_t i = 0; i < runs.size(); ++i) {
    for (int n : runs[i].harvested) {
      const bool first = !harvested_before.count(n);
      const bool started_at = static_cast<float>(n) == runs[i].stored;
      const bool after_hold =
          i > 0 && runs[i - 1].harvested.count(n) && runs[i - 1].written < static_cast<float>(n);
      if (!first && !started_at && !after_hold)
        found += " message " + std::to_string(n) + " in run " + std::to_string(i);
    }
    harvested_before.insert(runs[i].harvested.begin(), runs[i].harvested.end());
  }
  return found;
}

TEST(HarvestWeeks, NoRunStartsOverAndNoMessageSeenWholeIsSkipped) {
  for (unsigned seed : {1u, 2u, 3u}) {
    station s;
    const station_life life = draw_life(seed, 14 * 24);
    station_files files{s, {}};
    real_file_system_on_exit restore;
    fs.clock = sim_clock;
    std::set<int> seen_whole;  // the messages some run could read whole
    std::vector<run_record> runs;
    float stored = 0;
    size_t harvest_size = 0;
    size_t next_event = 0;
    // Hourly runs, and a day more once the mail has stopped, for the last holds to settle.
    for (long long t = life.start + kHour; t <= life.end + 24 * kHour; t += kHour) {
      const std::string when =
          "seed " + std::to_string(seed) + ", hour " + std::to_string((t - life.start) / kHour);
      while (next_event < life.events.size() && life.events[next_event].time < t)
        files.apply(life.events[next_event++]);
      for (const auto& [n, whole] : files.whole)
        if (whole) seen_whole.insert(n);
      g_sim_now = t;
      const process_result r = run_in_process(talviren_main, s.home());
      ASSERT_EQ(r.status, 0) << when << ": " << r.out << r.err;
      run_record run{stored, {}, 0};
      const std::string harvest = read_file(s.msg("LOOKUP.IN")).value_or("");
      for (const std::string& line : lines_of(harvest.substr(harvest_size)))
        run.harvested.insert(message_of(line));
      harvest_size = harvest.size();
      run.written = stored = std::stof(read_file(s.msg("MSGNO.FIL")).value_or("0"));
      // A run reads from its stored number on, never below it; the number never goes back.
      if (run.stored > 0 && !run.harvested.empty()) {
        EXPECT_GE(static_cast<float>(*run.harvested.begin()), run.stored) << when;
      }
      EXPECT_GE(run.written, run.stored) << when;
      // A run that harvested past its stored message moves the number on: no message holds
      // the harvest back for ever.
      if (!run.harvested.empty() && static_cast<float>(*run.harvested.rbegin()) > run.stored) {
        EXPECT_GT(run.written, run.stored) << when;
      }
      runs.push_back(run);
    }
    std::set<int> harvested;
    for (const run_record& run : runs) harvested.insert(run.harvested.begin(), run.harvested.end());
    for (int n : seen_whole)
      EXPECT_TRUE(harvested.count(n)) << "seed " << seed << ": message " << n << " skipped";
    EXPECT_EQ(unjustified_rereads(runs), "") << "seed " << seed;
    EXPECT_GT(seen_whole.size(), 250U) << "seed " << seed;
  }
}

}  // namespace
