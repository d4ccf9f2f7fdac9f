// The merge's one reading of a lookup file in order, against a reference merge written here from
// the rules of lookup_merge.h, and against the two readings, which a problem on the last line of
// the same file makes the merge take; then the files the one reading gives up on, early or late.
#include "ordered_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "harvest_intake.h"
#include "lookup_record.h"
#include "update_station.h"

namespace {

// What a merge of `table` (the records of the intake, in the order) into the lines of a lookup
// file gives, by the rules: a record takes the place of the first line holding its call, or
// keeps that line (as call field, six blanks, address) when it is equal; the later lines of its
// call are left out; a record whose call stands on no line goes before the first line the order
// puts after it, or to the tail.
struct merged {
  std::vector<std::string> lookup, log;
  long added = 0, changed = 0, equal = 0;
};

merged reference_merge(const std::vector<std::string>& lines,
                       const std::vector<std::string>& table) {
  merged out;
  std::vector<long> first_line(table.size(), -1);
  for (size_t t = 0; t < table.size(); ++t)
    for (size_t i = 0; i < lines.size() && first_line[t] < 0; ++i)
      if (same_call_field(table[t], lines[i])) first_line[t] = static_cast<long>(i);
  std::vector<bool> placed(table.size(), false);
  auto take = [&](size_t t) {
    out.lookup.push_back(table[t]);
    out.log.push_back(table[t]);
    placed[t] = true;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (size_t t = 0; t < table.size(); ++t)
      if (!placed[t] && first_line[t] < 0 && orders_before(table[t], line)) {
        take(t);
        out.added = out.added + 1;
      }
    size_t holder = table.size();
    for (size_t t = 0; t < table.size(); ++t)
      if (same_call_field(table[t], line)) holder = t;
    if (holder == table.size()) {
      out.lookup.push_back(line);
    } else if (first_line[holder] == static_cast<long>(i)) {
      if (address_text(table[holder]) == address_text(line)) {
        out.lookup.push_back(kept_call_field(line) + std::string(6, ' ') + address_text(line));
        placed[holder] = true;
        out.equal = out.equal + 1;
      } else {
        take(holder);
        out.changed = out.changed + 1;
      }
    }
  }
  for (size_t t = 0; t < table.size(); ++t)
    if (!placed[t]) {
      take(t);
      out.added = out.added + 1;
    }
  return out;
}

// The intake's table of a harvest of ready records or route lines of distinct calls: their
// records in the order.
std::vector<std::string> table_of(const std::vector<std::string>& harvest) {
  std::vector<std::string> table;
  for (const std::string& line : harvest) {
    const intake_line taken = intake_record_of(line);
    EXPECT_EQ(taken.reason, drop_reason::none) << line;
    table.push_back(taken.record);
  }
  std::sort(table.begin(), table.end(), [](const std::string& a, const std::string& b) {
    return lookup_order_key(a) < lookup_order_key(b);
  });
  return table;
}

const char* const kAddresses[] = {".#SOCAL.CA", ".#NOCAL.CA", ".TX", ".#WTX.TX", ".NY", ".FL"};

std::string route_line(const std::string& call, const char* address) {
  return "R:240101/1200Z @:" + call + address + ".USA";
}

// 800 calls as route lines write them, many sharing their ordering key: one- and two-letter
// prefixes before the same digit and suffix, short suffixes, and the wide call fields of
// six-character calls (N0ABCL beside N0ABC).
std::vector<std::string> twin_calls() {
  std::vector<std::string> all;
  for (const char* prefix : {"K", "W", "N", "A", "KA", "KB", "WA", "WB"})
    for (char digit = '0'; digit <= '9'; ++digit)
      for (const char* suffix : {"ABC", "ABD", "XY", "XYZ", "QRS", "QR"}) {
        const std::string call = prefix + std::string(1, digit) + suffix;
        all.push_back(call);
        if (std::string(prefix).size() == 1 && std::string(suffix).size() == 3) {
          all.push_back(call + "L");
          all.push_back(call + "M");
        }
      }
  return all;
}

// A lookup file in order of `count` of `calls`: the stretches of one ordering key in any order.
std::vector<std::string> lookup_in_order(std::vector<std::string> calls, size_t count,
                                         std::mt19937& random) {
  std::shuffle(calls.begin(), calls.end(), random);
  std::vector<std::string> lines;
  for (size_t i = 0; i < count && i < calls.size(); ++i)
    lines.push_back(intake_record_of(route_line(calls[i], kAddresses[random() % 6])).record);
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return ordering_key_number(a) < ordering_key_number(b);
  });
  return lines;
}

// A night's harvest of `count` distinct calls: equal records, moved stations, new calls.
std::vector<std::string> harvest_of(std::vector<std::string> calls, size_t count,
                                    const std::vector<std::string>& lookup, std::mt19937& random) {
  std::shuffle(calls.begin(), calls.end(), random);
  std::vector<std::string> harvest;
  for (size_t i = 0; i < count && i < calls.size(); ++i) {
    std::string line = route_line(calls[i], kAddresses[random() % 6]);
    const std::string record = intake_record_of(line).record;
    for (const std::string& l : lookup)
      if (same_call_field(l, record) && is_ready_record(l) && random() % 2) line = l;  // equal
    harvest.push_back(line);
  }
  return harvest;
}

const std::string kNotARecord =
    " (the run went through; morskale --check lists every problem; once each line is a record, "
    "morskale --sort puts the file right)\n";

// The lines of `lookup` without its one empty line.
std::vector<std::string> without_empty_line(const std::string& lookup) {
  std::vector<std::string> lines = lines_of(lookup);
  lines.erase(std::find(lines.begin(), lines.end(), std::string()));
  return lines;
}

// Many stations over nights of merges, each from a lookup file in order. Every night the merge
// must give what the reference merge gives, and the station's twin, the same files with an empty
// line added at the end of HLOOKUP.BB (which --check names, so the merge takes its two readings
// there, after the one reading wrote every line), must end with the same lookup file but for that
// line, the same log and the same heard file, and say the same in a dry run before.
TEST(OrderedMerge, GivesWhatTheRulesAndTheTwoReadingsGiveOverNights) {
  const std::vector<std::string> calls = twin_calls();
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    update_station s;
    std::vector<std::string> lookup = lookup_in_order(calls, random() % 700, random);
    s.lookup(lookup);
    write_file(s.msg("HLOOKUP.OLD"), "");  // a station that has run before
    for (int night = 1; night <= 4; ++night) {
      const size_t count = seed % 4 == 0 ? 500 : random() % 120;
      const std::vector<std::string> harvest = harvest_of(calls, count, lookup, random);
      s.harvest(harvest);
      update_station twin;
      std::filesystem::copy(s.msgs(), twin.msgs(),
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing);
      write_file(twin.msg("HLOOKUP.BB"), s.file("HLOOKUP.BB") + "\r\n");
      const std::string where = "seed " + std::to_string(seed) + ", night " + std::to_string(night);
      const std::string warning = "morskale: HLOOKUP.BB:" + std::to_string(lookup.size() + 1) +
                                  ": empty line" + kNotARecord;

      process_result dry = run_in_process(morskale_main, s.home(), {"--dry-run"});
      process_result twin_dry = run_in_process(morskale_main, twin.home(), {"--dry-run"});
      EXPECT_EQ(dry.status, 0) << where;
      EXPECT_EQ(dry.out, twin_dry.out) << where;
      EXPECT_EQ(warning + dry.err, twin_dry.err) << where;

      const std::string log_before = read_file(s.msg("NEWADR.IN")).value_or("");
      process_result r = s.run();
      process_result twin_r = twin.run();
      ASSERT_EQ(r.status, 0) << where << visible(r.out);
      EXPECT_EQ(twin_r.status, 0) << where << visible(twin_r.out);
      const merged want = reference_merge(lookup, table_of(harvest));
      ASSERT_EQ(visible(s.file("HLOOKUP.BB")), visible(crlf(want.lookup))) << where;
      EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(log_before + crlf(want.log))) << where;
      EXPECT_EQ(r.err.find("HLOOKUP.BB:"), std::string::npos) << where << r.err;
      EXPECT_EQ(without_empty_line(twin.file("HLOOKUP.BB")), want.lookup) << where;
      EXPECT_EQ(twin.file("NEWADR.IN"), s.file("NEWADR.IN")) << where;
      EXPECT_EQ(twin.file("HEARD.DAT"), s.file("HEARD.DAT")) << where;
      EXPECT_EQ(warning + r.err, twin_r.err) << where;
      lookup = want.lookup;
    }
  }
}

// One stretch of `count` lines of the ordering key "5AAA", calls told apart by their first two
// characters (letters and digits, never "ZZ"), with `address`, in an order of its own.
std::vector<std::string> one_long_stretch(size_t count, const std::string& address) {
  const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
  std::vector<std::string> lines;
  for (size_t i = 0; lines.size() < count; ++i)
    lines.push_back(
        rec(std::string{chars[(i * 8) % chars.size()], chars[i / chars.size()]} + "5AAA", address));
  return lines;
}

// Stretches at the bound of what the one reading holds, and past it: the merge is the same.
TEST(OrderedMerge, AStretchAtItsBoundAndPastIt) {
  struct stretch_case {
    const char* what;
    size_t lines;
    std::string address;
  };
  const stretch_case cases[] = {
      {"as many lines as are held", kHeldStretchLines, ".CA.USA.NA"},
      {"one line more", kHeldStretchLines + 1, ".CA.USA.NA"},
      {"more bytes than are held", kHeldStretchBytes / 500 + 1, "." + std::string(500, 'X')},
  };
  for (const auto& c : cases) {
    update_station s;
    write_file(s.msg("HLOOKUP.OLD"), "");
    std::vector<std::string> lookup = {A0};
    for (const std::string& line : one_long_stretch(c.lines, c.address)) lookup.push_back(line);
    lookup.push_back(E9);
    s.lookup(lookup);
    // New calls before, inside and after the stretch's lines, one of them moved, one equal.
    const std::vector<std::string> harvest = {
        rec(" Q5AAA", ".NV.USA.NA"), rec("ZZ5AAA", ".NV.USA.NA"),
        rec("MZ5AAA", ".NV.USA.NA"), rec(lookup[3].substr(0, 6), ".OR.USA.NA"),
        lookup[c.lines / 2],         C1};
    s.harvest(harvest);
    process_result r = s.run();
    EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
    const merged want = reference_merge(lookup, table_of(harvest));
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(want.lookup)) << c.what;
    EXPECT_EQ(s.file("NEWADR.IN"), crlf(want.log)) << c.what;
    EXPECT_EQ(r.err, "morskale: HEARD.DAT: not found; the heard file is started anew\n") << c.what;
  }
}

// 5,000 records (more than the output buffer holds), records merged all through them, and a
// problem near the end: the merge and the warning are those of the two readings, in a run and
// in a dry run, which lists the records the run would log.
TEST(OrderedMerge, AProblemFoundLate) {
  const std::vector<std::string> clean = numbered_records(5000, 4, ".#SOCAL.CA.USA.NA");
  std::vector<std::string> harvest;
  for (size_t i = 0; i < clean.size(); i += 97)
    harvest.push_back(rec(clean[i].substr(0, 6), i % 2 ? ".NV.USA.NA" : ".#SOCAL.CA.USA.NA"));
  harvest.push_back(rec(" Q3ZZZ", ".OR.USA.NA"));
  harvest.push_back(rec(" Q5AAA", ".OR.USA.NA"));
  harvest.push_back(rec(" Q4ZZZ", ".OR.USA.NA"));  // after every line
  const std::string last = clean.back();
  struct late_case {
    const char* what;
    std::vector<std::string> lookup;
    std::string warning;
  };
  const late_case cases[] = {
      {"a line out of order at the end",
       [&] {
         std::vector<std::string> v = clean;
         v.push_back(rec(" Q0AAB", ".TX.USA.NA"));
         return v;
       }(),
       "morskale: HLOOKUP.BB:5001: out of order: its ordering key \"0AAB\" orders before \"" +
           last.substr(2, 4) +
           "\" of line 5000 (the run went through; morskale --sort puts it "
           "right)\n"},
      {"the last call again, in the table",
       [&] {
         std::vector<std::string> v = clean;
         v.push_back(rec(last.substr(0, 6), ".TX.USA.NA"));
         return v;
       }(),
       "morskale: HLOOKUP.BB:5001: repeats the call \"" + last.substr(0, 6) +
           "\" of line 5000 (the run went through; morskale --sort puts it right)\n"},
      {"a line that is no record, late",
       [&] {
         std::vector<std::string> v = clean;
         v.insert(v.begin() + 4000, " Q4XXX .TX");
         return v;
       }(),
       "morskale: HLOOKUP.BB:4001: not a lookup record: column 8 should be a blank" + kNotARecord},
  };
  for (const auto& c : cases) {
    std::vector<std::string> run_harvest = harvest;
    if (std::string(c.what).find("again") != std::string::npos)
      run_harvest.push_back(rec(last.substr(0, 6), ".UT.USA.NA"));
    const merged want = reference_merge(c.lookup, table_of(run_harvest));
    update_station s;
    write_file(s.msg("HLOOKUP.OLD"), "");
    s.lookup(c.lookup);
    s.harvest(run_harvest);
    process_result dry = run_in_process(morskale_main, s.home(), {"--dry-run"});
    EXPECT_EQ(dry.status, 0) << c.what;
    EXPECT_EQ(dry.err, c.warning) << c.what;
    std::string listed;
    std::istringstream out(dry.out);
    for (std::string line; std::getline(out, line);)
      if (line.rfind("+ ", 0) == 0 || line.rfind("~ ", 0) == 0)
        listed += line.substr(2, line.find("  (was: ") - 2) + "\r\n";
    EXPECT_EQ(listed, crlf(want.log)) << c.what;
    const std::string counts = std::to_string(want.added) + " added, " +
                               std::to_string(want.changed) + " changed, " +
                               std::to_string(want.equal) + " equal";
    EXPECT_NE(dry.out.find("dry run: " + counts), std::string::npos) << c.what << dry.out;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(c.lookup)) << c.what;

    process_result r = s.run();
    EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
    EXPECT_EQ(r.err.substr(0, c.warning.size()), c.warning) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(want.lookup)) << c.what;
    EXPECT_EQ(s.file("NEWADR.IN"), crlf(want.log)) << c.what;
  }
}

// A NUL byte that a run drops, late in the file: the merge is that of the file without it, heard
// file and log included, and the warning names its line.
TEST(OrderedMerge, ANulByteLateIsDroppedAsTheTwoReadingsDropIt) {
  std::vector<std::string> lookup = numbered_records(5000, 4, ".#SOCAL.CA.USA.NA");
  const std::vector<std::string> harvest = {rec(lookup[10].substr(0, 6), ".NV.USA.NA"),
                                            rec(lookup[4500].substr(0, 6), ".NV.USA.NA"),
                                            rec(" Q5AAA", ".OR.USA.NA")};
  update_station with_nul, without;
  std::string bytes = crlf(lookup);
  without.lookup(lookup);
  bytes.insert(bytes.find(lookup[4000]) + 10, 1, '\0');
  write_file(with_nul.msg("HLOOKUP.BB"), bytes);
  for (update_station* s : {&with_nul, &without}) {
    s->harvest(harvest);
    write_file(s->msg("HLOOKUP.OLD"), "");
  }
  process_result r = with_nul.run();
  process_result clean_r = without.run();
  EXPECT_EQ(r.status, 0) << visible(r.out);
  EXPECT_EQ(r.err, "morskale: HLOOKUP.BB:4001: holds a NUL byte, which a run drops" + kNotARecord +
                       clean_r.err);
  for (const char* name : {"HLOOKUP.BB", "NEWADR.IN", "HEARD.DAT"})
    EXPECT_EQ(with_nul.file(name), without.file(name)) << name;
  EXPECT_EQ(without.file("HLOOKUP.BB"), crlf(reference_merge(lookup, table_of(harvest)).lookup));
}

// Files a run refuses with "Bad file mode", where the refusal comes late: after the one reading
// has written more than the output buffers hold, nothing is kept, the station as it was.
TEST(OrderedMerge, AFileRefusedLateKeepsNothing) {
  const std::vector<std::string> lookup = numbered_records(5000, 4, ".#SOCAL.CA.USA.NA");
  const std::string clean = crlf(lookup);
  const std::string z(1, '\x1a');
  struct refused_case {
    const char* what;
    std::string lookup;
    std::string err;
  };
  const refused_case cases[] = {
      {"a line holding an LF",
       clean.substr(0, clean.size() - 40) + "\nX" + clean.substr(clean.size() - 40),
       "morskale: HLOOKUP.BB: a line holds an LF (LF-only line ends?)\n"},
      {"a Ctrl-Z before the last record", clean + z + crlf({rec(" Q9ZZZ", ".WA.USA.NA")}),
       "morskale: HLOOKUP.BB: line 5001: a Ctrl-Z before the end of the file\n"},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup(lookup);
    s.harvest({rec(lookup[3].substr(0, 6), ".NV.USA.NA")});
    ASSERT_EQ(s.run().status, 0) << c.what;  // a first night: a log and a heard file
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    std::vector<std::string> harvest;
    for (size_t i = 0; i < lookup.size(); i += 20)
      harvest.push_back(rec(lookup[i].substr(0, 6), ".OR.USA.NA"));
    s.harvest(harvest);
    const station_snapshot before = snapshot_of(s);
    process_result r = s.run();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("Bad file mode"), std::string::npos) << c.what << visible(r.out);
    EXPECT_EQ(r.err, c.err) << c.what;
    const station_snapshot after = snapshot_of(s);
    for (const auto& [name, file] : before) {
      ASSERT_TRUE(after.count(name)) << c.what << ": " << name;
      EXPECT_EQ(after.at(name).first, file.first) << c.what << ": " << name;
    }
    EXPECT_EQ(after.size(), before.size()) << c.what;
  }
}

}  // namespace
