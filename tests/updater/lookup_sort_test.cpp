// `morskale --sort`: the lookup file rewritten in its order with each call once, through
// "HLOOKUP.NEW" and the rotation, from what an editor or another station may have written; and
// what it refuses, changing nothing.
#include "lookup_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update_station.h"

namespace {

// Calls that share a digit and suffix, a wide call field and its six-character neighbour.
const std::string K6 = rec(" K6ABC", ".CA.USA.NA");
// The call of K6 with another address: only the call field decides what is a repeat, so whichever
// of the two stands later in the file is dropped, address and all.
const std::string K6_TX = rec(" K6ABC", ".TX.USA.NA");
// K6, W6 and KA6 share the ordering key "6ABC", so their first two characters decide: blank and K,
// blank and W, then KA, because a blank is lower than a letter.
const std::string W6 = rec(" W6ABC", ".AZ.USA.NA");
const std::string KA6 = rec("KA6ABC", ".NV.USA.NA");
// N0CAL and N0CALL agree in the key "0CAL" and in their first two characters. The seventh
// character, a blank against an L, puts N0CAL first and keeps the two from counting as repeats of
// one call.
const std::string N0CAL = rec(" N0CAL", ".CA.USA.NA");
const std::string N0CALL = rec(" N0CALL", ".OR.USA.NA");

// What HLOOKUP.OLD holds before the sort; finding it there afterwards shows that no rotation took
// place.
const std::string kBackup = crlf({rec(" Q0OLD", ".CA.USA.NA")});
const std::string kHarvest = crlf({"R:240415/1532Z 4411@:QX0ABC.#SOCAL.CA.USA.NA"});
const std::string kLog = crlf({rec(" Q1LOG", ".NY.USA.NA")});

struct sort_case {
  const char* what;
  std::string before;  // HLOOKUP.BB
  // 0 when the file was sorted or needed nothing, 1 when its contents were refused; status 2 has
  // its own test below.
  int status;
  std::string out;
  // No case can expect a sort to leave an empty file, since "" already means unchanged here.
  std::string after;  // HLOOKUP.BB afterwards; "" for the file as it was
};

const sort_case kSortCases[] = {
    {"sorted by call", crlf({K6, KA6, N0CAL, N0CALL, W6}), 0,
     "HLOOKUP.BB sorted: 5 lines, 2 moved, 0 repeated lines dropped; HLOOKUP.OLD is the file "
     "before\n",
     crlf({N0CAL, N0CALL, K6, W6, KA6})},
    {"lines a BBS appended at the end", crlf({A0, C1, E9, D2, B0}), 0,
     "HLOOKUP.BB sorted: 5 lines, 2 moved, 0 repeated lines dropped; HLOOKUP.OLD is the file "
     "before\n",
     crlf({A0, B0, C1, D2, E9})},
    {"a call twice, its lines apart: the first is kept", crlf({W6, K6, A0, K6_TX, W6}), 0,
     "-  K6ABC      .TX.USA.NA  (repeats the call of line 2)\n"
     "-  W6ABC      .AZ.USA.NA  (repeats the call of line 1)\n"
     "HLOOKUP.BB sorted: 5 lines, 2 moved, 2 repeated lines dropped; HLOOKUP.OLD is the file "
     "before\n",
     crlf({A0, K6, W6})},
    {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + crlf({A0, C1}), 0,
     "HLOOKUP.BB sorted: 2 lines, 0 moved, 0 repeated lines dropped, byte-order mark dropped; "
     "HLOOKUP.OLD is the file before\n",
     crlf({A0, C1})},
    {"LF line ends, the last line without one", C1 + "\n" + A0 + "\n" + E9, 0,
     "HLOOKUP.BB sorted: 3 lines, 1 moved, 0 repeated lines dropped, line ends made CR LF; "
     "HLOOKUP.OLD is the file before\n",
     crlf({A0, C1, E9})},
    {"CR line ends", A0 + "\r" + C1 + "\r", 0,
     "HLOOKUP.BB sorted: 2 lines, 0 moved, 0 repeated lines dropped, line ends made CR LF; "
     "HLOOKUP.OLD is the file before\n",
     crlf({A0, C1})},
    {"empty lines, and line numbers as an editor counts them",
     "\r\n" + A0 + "\n\r" + K6 + "\r\n\r\n" + K6_TX + "\r\n", 0,
     "-  K6ABC      .TX.USA.NA  (repeats the call of line 4)\n"
     "HLOOKUP.BB sorted: 3 lines, 0 moved, 1 repeated line dropped, 3 empty lines dropped, line "
     "ends made CR LF; HLOOKUP.OLD is the file before\n",
     crlf({A0, K6})},
    {"a Ctrl-Z end mark", crlf({A0, C1}) + "\x1a\r\n", 0,
     "HLOOKUP.BB sorted: 2 lines, 0 moved, 0 repeated lines dropped, Ctrl-Z end mark dropped; "
     "HLOOKUP.OLD is the file before\n",
     crlf({A0, C1})},
    {"in order already", crlf({A0, B0, N0CAL, N0CALL, C1}), 0,
     "HLOOKUP.BB: 5 lines, in order: nothing to do\n", ""},
    {"an empty file", "", 0, "HLOOKUP.BB: no lookup record: nothing to do\n", ""},
    {"only empty lines: never written, which would make it the backup", "\r\n\r\n", 0,
     "HLOOKUP.BB: no lookup record: nothing to do\n", ""},
    {"UTF-16 with its byte-order mark",
     std::string("\xFF\xFE \0Q\0"
                 "0\0",
                 8),
     1,
     "HLOOKUP.BB not sorted: it is UTF-16 text; save it as ANSI or UTF-8 and sort again; nothing "
     "was changed\n",
     ""},
    {"UTF-16 without one",
     std::string(" \0Q\0"
                 "0\0A\0",
                 8),
     1,
     "HLOOKUP.BB not sorted: it is UTF-16 text; save it as ANSI or UTF-8 and sort again; nothing "
     "was changed\n",
     ""},
    {"lines that are no records",
     crlf({C1, "Q0ABC .CA.USA.NA", A0, " Q2D" + std::string(1, '\0') + "D      .OH.USA.NA"}), 1,
     "HLOOKUP.BB:2: not a lookup record: column 3 should be the call's digit (a character no "
     "higher than \"9\")\n"
     "HLOOKUP.BB:4: holds a NUL byte\n"
     "HLOOKUP.BB not sorted: 2 problems (above); nothing was changed\n",
     ""},
    {"a line longer than a run reads", crlf({A0, rec(" Q1CCC", "." + std::string(32767, 'X'))}), 1,
     "HLOOKUP.BB:2: longer than 32767 bytes\n"
     "HLOOKUP.BB not sorted: 1 problem (above); nothing was changed\n",
     ""},
    {"bytes after a Ctrl-Z", crlf({C1, A0}) + "\x1a" + crlf({E9}), 1,
     "HLOOKUP.BB:3: a Ctrl-Z before the end of the file, with 24 bytes after it\n"
     "HLOOKUP.BB not sorted: 1 problem (above); nothing was changed\n",
     ""},
};

// Runs the program inside the test process on the station's files as they stand, so a test must
// write its files first.
process_result sort(update_station& s) {
  return run_in_process(morskale_main, s.home(), {"--sort"});
}

// Every kind of file, sorted twice: the second sort finds nothing to do and changes nothing.
// Neither touches the harvest or the log; HLOOKUP.OLD is the file before a sort that wrote.
TEST(Sort, EachKindOfFileAndTwiceInARow) {
  for (const sort_case& c : kSortCases) {
    update_station s;
    write_file(s.msg("HLOOKUP.BB"), c.before);
    // An older backup is put in place for every case, so the test can tell a sort that replaced it
    // from one that left it alone.
    write_file(s.msg("HLOOKUP.OLD"), kBackup);
    write_file(s.msg("LOOKUP.IN"), kHarvest);
    write_file(s.msg("NEWADR.IN"), kLog);
    const process_result r = sort(s);
    EXPECT_EQ(r.status, c.status) << c.what << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    // Refusals are part of the report on standard output, so standard error stays empty even with
    // status 1.
    EXPECT_EQ(r.err, "") << c.what;
    const bool wrote = !c.after.empty();
    EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(wrote ? c.after : c.before)) << c.what;
    EXPECT_EQ(visible(s.file("HLOOKUP.OLD")), visible(wrote ? c.before : kBackup)) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), kHarvest) << c.what;
    EXPECT_EQ(s.file("NEWADR.IN"), kLog) << c.what;
    // The new file must be gone either way: renamed into place after a sort, or not left behind by
    // a refusal.
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW"))) << c.what;
    // Without a write the input is still the same, and a second sort would only repeat the first.
    if (!wrote) continue;

    // Aging comes before the snapshot, so what it does to the files is not counted as a change
    // made by the second sort.
    age(s);
    const station_snapshot before_second = snapshot_of(s);
    const process_result again = sort(s);
    EXPECT_EQ(again.status, 0) << c.what;
    // The count comes from the expected file, with repeats gone: the case that began with five
    // lines and lost two now reports 3.
    EXPECT_EQ(again.out, "HLOOKUP.BB: " + std::to_string(lines_of(c.after).size()) +
                             " lines, in order: nothing to do\n")
        << c.what;
    EXPECT_EQ(changes_between(before_second, snapshot_of(s)), std::vector<std::string>{}) << c.what;
  }
}

// The sorted file is one a check passes, and a run merges into as into any file in order.
TEST(Sort, TheCheckPassesWhatItWrites) {
  update_station s;
  // Eight lines out of order, of which K6_TX repeats the call of K6, so seven are left for the
  // check to count.
  s.lookup({W6, K6, E9, KA6, K6_TX, A0, N0CALL, N0CAL});
  // The check below means something only if the sort succeeded, so a failure here ends the test.
  ASSERT_EQ(sort(s).status, 0);
  const process_result check = run_in_process(morskale_main, s.home(), {"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, kUsaRecords + "\nHLOOKUP.BB: 7 lines, 0 problems\n");
}

TEST(Sort, FilesItCannotReadEndWithStatusTwo) {
  struct unreadable_case {
    const char* what;
    // Whether HLOOKUP.OLD exists, which changes the advice: with a backup the words offer to copy
    // it back, without one they speak of a new station.
    bool backup;
    std::vector<std::string> args;
    std::string err;
  };
  // No case writes an HLOOKUP.BB. The last one still expects only the usage text, so the arguments
  // are judged before the lookup file is looked for.
  const unreadable_case cases[] = {
      {"no HLOOKUP.BB",
       false,
       {"--sort"},
       "morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty "
       "HLOOKUP.BB)\n"},
      {"no HLOOKUP.BB, but an HLOOKUP.OLD",
       true,
       {"--sort"},
       "morskale: HLOOKUP.BB: No such file or directory (HLOOKUP.OLD is the last lookup file: cp "
       "HLOOKUP.OLD HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to start anew)\n"},
      {"an argument after it",
       true,
       {"--sort", "HLOOKUP.BB"},
       "usage: morskale [--help | --version | --check | --dry-run | --sort | --find WHAT | --stale "
       "DAYS | --prune DAYS]  (a run takes no arguments)\n"},
  };
  for (const unreadable_case& c : cases) {
    update_station s;
    if (c.backup) write_file(s.msg("HLOOKUP.OLD"), kBackup);
    // A waiting harvest gives the failed command something it could wrongly use up; the comparison
    // at the end shows it is still there.
    s.harvest({C1});
    age(s);
    const station_snapshot before = snapshot_of(s);
    const process_result r = run_in_process(morskale_main, s.home(), c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    // Here the words go to standard error and standard output stays empty, the reverse of a file
    // refused for its contents.
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
