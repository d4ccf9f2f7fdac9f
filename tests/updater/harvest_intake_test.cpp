// The harvest intake: which lines of "LOOKUP.IN" become records, the unread lines a full intake
// keeps for the next run, a stale copy of them, and the ordering of the table.
#include "harvest_intake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "lookup_record.h"
#include "update_station.h"

namespace {

TEST(Intake, FiltersAndReadyRecords) {
  struct intake_case {
    std::string line;
    bool kept;
  };
  const intake_case cases[] = {
      {" Q1CCC      .eu lower case and VESKOR: a ready record is kept as read", true},
      {"123456    ready record that need not begin R:", true},
      {"12345678  x", false},  // columns 7 to 10 are not all blanks, and no "R:"
      {"R:230101 ready? no      ", false},
      {"r:230101/1200Z @:QX0ABC.CA.USA.NA", false},
      {"R:230101/1200Z @:QA1XYZ.NRW.DEU.EU", false},
      {"R:230101/1200Z @:QA1XYZ.AF", false},
      {"R:230101/1200Z @:QA1XYZ.AS", false},
      {"R:230101/1200Z @:QA1XYZ.OC", false},
      {"R:230101/1200Z @:QA1XYZ.SA", false},
      {"R:230101/1200Z @:QA1XYZ.SK", false},
      {"R:230101/1200Z @:QX0ABC.CA.USA.NA [veskor]", false},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({});
    s.harvest({c.line});
    EXPECT_EQ(s.run().status, 0) << c.line;
    EXPECT_EQ(s.file("HLOOKUP.BB"), c.kept ? crlf({c.line}) : "") << c.line;
  }
}

TEST(Intake, AFullIntakeKeepsTheUnreadLinesForTheNextRun) {
  update_station s;
  std::vector<std::string> all = numbered_records(600, 5, ".CA.USA.NA");
  std::vector<std::string> harvest = all;
  harvest.insert(harvest.begin() + 10, "dropped: not a route line");
  harvest.push_back("r:lower case is kept too, as read");
  s.lookup({});
  s.harvest(harvest);
  EXPECT_EQ(s.run().status, 0);
  std::vector<std::string> first(all.begin(), all.begin() + 500);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(first));
  std::vector<std::string> rest(harvest.begin() + 501, harvest.end());
  EXPECT_EQ(visible(s.file("LOOKUP.IN")), visible(crlf(rest)));
  EXPECT_EQ(s.file("NEWADR.IN"), crlf(first));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.TMP")));
  // The next run takes them up.
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(all));
  EXPECT_EQ(s.file("NEWADR.IN"), crlf(all));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
}

// A Ctrl-Z with lines after it: a run would read to the Ctrl-Z and remove the harvest with the
// lines after it, so it stops before it writes anything, naming the line; one at the end, with
// only line ends after it, is the file's end mark. Either way no harvested line is lost.
TEST(Intake, LinesAfterACtrlZAreNeverLost) {
  struct ctrl_z_case {
    const char* name;
    int lines_before;  // route lines before the Ctrl-Z
    std::string after;
    int status;
    const char* err;
  };
  const ctrl_z_case cases[] = {
      {"lines after it", 2, "\x1a" + crlf(numbered_records(3, 7, ".TX.USA.NA")), 1,
       "morskale: LOOKUP.IN: line 3: a Ctrl-Z before the end of the file\n"},
      {"lines after it, in a full intake", 520, "\x1a" + crlf(numbered_records(3, 7, ".TX.USA.NA")),
       1, "morskale: LOOKUP.IN: line 521: a Ctrl-Z before the end of the file\n"},
      {"the end mark", 2, "\x1a\r\n", 0, ""},
  };
  for (const ctrl_z_case& c : cases) {
    update_station s;
    s.lookup({});
    const std::string harvest = crlf(numbered_records(c.lines_before, 5, ".CA.USA.NA")) + c.after;
    write_file(s.msg("LOOKUP.IN"), harvest);
    const process_result r = s.run();
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(r.err.ends_with(c.err)) << c.name << ": " << visible(r.err);
    if (c.status != 0) {
      EXPECT_EQ(s.file("LOOKUP.IN"), harvest) << c.name;
      EXPECT_EQ(s.file("HLOOKUP.BB"), "") << c.name;
      EXPECT_FALSE(file_exists(s.msg("NEWADR.IN"))) << c.name;
      EXPECT_FALSE(file_exists(s.msg("LOOKUP.TMP"))) << c.name;
    } else {
      EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(numbered_records(c.lines_before, 5, ".CA.USA.NA")))
          << c.name;
    }
  }
}

// A copy of unread lines that a crash left, in either spelling, goes at the start of the next
// run: its lines are still in LOOKUP.IN, and the run keeps no copy but its own.
TEST(Intake, AStaleCopyOfUnreadLinesGoes) {
  struct stale_case {
    const char* name;
    int harvested;  // records in LOOKUP.IN; more than 500 leaves lines for the next run
  };
  const stale_case cases[] = {{"LOOKUP.TMP", 3}, {"lookup.tmp", 3}, {"LOOKUP.TMP", 520}};
  for (const auto& c : cases) {
    update_station s;
    const std::vector<std::string> records = numbered_records(c.harvested, 5, ".CA.USA.NA");
    s.lookup({});
    s.harvest(records);
    write_file(s.msg(c.name), "left by a crash\r\n");
    EXPECT_EQ(s.run().status, 0) << c.name;
    const size_t taken = std::min<size_t>(records.size(), 500);
    EXPECT_EQ(s.file("HLOOKUP.BB"),
              crlf(std::vector<std::string>(records.begin(), records.begin() + taken)))
        << c.name;
    std::vector<std::string> want = {"HEARD.DAT", "HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"};
    if (taken < records.size()) {
      want.insert(want.begin() + 3, "LOOKUP.IN");
      EXPECT_EQ(s.file("LOOKUP.IN"),
                crlf(std::vector<std::string>(records.begin() + taken, records.end())));
    }
    EXPECT_EQ(list_dir(s.msgs()), want) << c.name;
  }
}

TEST(Intake, OrderingIsTheLookupFilesOrderAndTheLastRecordOfACallWins) {
  update_station s;
  // Equal keys "1CCC" stand by their first two characters, whatever the harvest order; a blank
  // orders before a letter; of two records of one call the later harvested is merged, in the
  // place of the first.
  const std::string x = rec("QZ1CCC", ".NY.USA.NA"), y = rec("QA1CCC", ".NJ.USA.NA");
  const std::string blank_key = rec(" Q1CC ", ".OH.USA.NA");
  const std::string y_later = rec("QA1CCC", ".TX.USA.NA");
  s.lookup({});
  s.harvest({x, y, C1, y_later, blank_key});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({blank_key, C1, y_later, x}));
}

TEST(Intake, AFullTableOfFewKeysStandsInTheLookupFilesOrder) {
  // 500 calls over five keys, dealt out so that every key's records lie throughout the harvest
  // and the first two characters run against harvest order: each key's group, in key order,
  // holds its records by their first two characters.
  const char* const keys[] = {"9ZZZ", "0AAA", "5MMM", "0AAB", "5MM "};
  std::vector<std::string> harvest, want;
  std::vector<std::string> groups[5];
  for (int i = 0; i < 500; ++i) {
    const int k = (i * 7 + i / 5) % 5;
    const int prefix = 499 - i;  // two characters, running down as the harvest goes on
    std::string call = std::string(1, static_cast<char>('A' + prefix / 26 % 26)) +
                       static_cast<char>('A' + prefix % 26) + keys[k];
    harvest.push_back(rec(call, ".CA.USA.NA"));
    groups[k].push_back(harvest.back());
  }
  for (int k : {1, 3, 4, 2, 0}) {
    std::sort(groups[k].begin(), groups[k].end());  // one key: by the first two characters
    want.insert(want.end(), groups[k].begin(), groups[k].end());
  }
  update_station s;
  s.lookup({});
  s.harvest(harvest);
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(want));
}

// Tables of every size class, full ones included, over few keys or many, with keys made of the
// bytes at the edges of the order, calls told apart by their first two or their seventh
// character, and calls harvested more than once: the ordered table holds the same records, no
// record orders before the one before it, and the records of one call keep their harvest order.
TEST(IntakeOrder, SortsByTheLookupFilesOrderKeepingEachCallsHarvestOrder) {
  const char key_bytes[] = {' ', '0', '9', 'A', 'Z', '~', '\x7f', '\x80', '\xff'};
  const char seventh[] = {' ', ' ', 'L', 'M'};
  std::mt19937 random(500);
  for (int size : {0, 1, 2, 3, 15, 16, 17, 40, 499, 500}) {
    for (int kinds : {1, 2, 5, 60}) {
      std::vector<Text> keys;
      for (int k = 0; k < kinds; ++k) {
        Text key;
        for (int i = 0; i < 4; ++i) key += key_bytes[random() % sizeof key_bytes];
        keys.push_back(key);
      }
      intake_table table;
      for (int i = 0; i < size; ++i) {
        const int head = static_cast<int>(random() % 4);  // few first characters: calls repeat
        Text call = {' ', static_cast<char>('A' + head)};
        call += keys[random() % keys.size()];
        call += seventh[random() % sizeof seventh];
        // The harvest order, in the address, to see it kept.
        table.records.push_back(call + "      ." + std::to_string(i));
      }
      const std::vector<Text> harvested = table.records;
      order_intake_table(table);
      const std::string where = std::to_string(size) + " records over " + std::to_string(kinds);
      std::vector<Text> sorted = table.records, unsorted = harvested;
      std::sort(sorted.begin(), sorted.end());
      std::sort(unsorted.begin(), unsorted.end());
      EXPECT_EQ(sorted, unsorted) << where;
      for (int slot = 2; slot <= table.count(); ++slot) {
        const Text& before = table.record(slot - 1);
        const Text& record = table.record(slot);
        ASSERT_FALSE(orders_before(record, before)) << where << ": slot " << slot;
        if (same_call_field(record, before)) {
          ASSERT_LT(std::stoi(address_text(before).substr(1)),
                    std::stoi(address_text(record).substr(1)))
              << where << ": slot " << slot;
        }
      }
    }
  }
}

}  // namespace
