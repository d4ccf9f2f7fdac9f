// The heard file HEARD.DAT over a station's nights, `morskale --find`, `--stale` and `--prune`,
// run in-process on a clock the test sets.
#include "heard_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "call_pattern.h"
#include "fault_seam.h"
#include "file_system.h"
#include "heard_date.h"
#include "report_words.h"
#include "shown_bytes.h"
#include "update_station.h"

namespace {

const std::string W6 = rec(" W6ABC", ".#SOCAL.CA.USA.NA");
const std::string K6 = rec(" K6ABC", ".CAN.NA");
const std::string KA6 = rec("KA6ABC", ".#NOCAL.CA.USA.NA");
const std::string N0CALL = rec(" N0CALL", ".OR.USA.NA");
const std::string Q9 = rec(" Q9XYZ", ".DEU.EU");

long long g_now = 0;
long long test_clock() {
  return g_now;
}

// The seam's clock set to noon (UTC) of a day for as long as it lives.
struct clock_at {
  explicit clock_at(const char* date) {
    set(date);
    fs.clock = test_clock;
  }
  ~clock_at() { fs = real_file_system(); }
  clock_at(const clock_at&) = delete;
  clock_at& operator=(const clock_at&) = delete;
  static void set(const char* date) { g_now = *day_of_date_text(date) * 86400LL + 43200; }
};

process_result morskale(update_station& s, const std::vector<std::string>& args) {
  return run_in_process(morskale_main, s.home(), args);
}

std::string heard(const std::string& call7, const char* first, const char* last,
                  bool keep = false) {
  return call7 + " " + first + " " + last + (keep ? " keep" : "");
}

TEST(HeardDates, RouteLineDates) {
  const heard_day today = *day_of_date_text("2027-01-02");
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"R:261230/1532Z 4411@:W6ABC.#SOCAL.CA.USA.NA", "2026-12-30"},
      {"R:700101/0000Z @:W6ABC.CA.USA", "1970-01-01"},
      {"R:691231/0000Z @:W6ABC.CA.USA", "2027-01-02"},  // 2069: after the run's day
      {"R:000229/0000Z @:W6ABC.CA.USA", "2000-02-29"},
      {"R:010229/0000Z @:W6ABC.CA.USA", "2027-01-02"},  // no such day
      {"R:261301/0000Z @:W6ABC.CA.USA", "2027-01-02"},
      {"R:2612 0/0000Z @:W6ABC.CA.USA", "2027-01-02"},
      {"R:27010", "2027-01-02"},
      {" W6ABC      .CA.USA.NA", "2027-01-02"},  // a ready record
  };
  for (const auto& c : cases) EXPECT_EQ(date_text(route_line_day(c.line, today)), c.want) << c.line;
  EXPECT_EQ(date_text(*day_of_date_text("1999-12-31") + 1), "2000-01-01");
  EXPECT_FALSE(day_of_date_text("2026-02-29"));
  EXPECT_FALSE(day_of_date_text("2026-1-01"));
}

TEST(HeardDates, HeardLinesOfTheForm) {
  heard_entry e;
  EXPECT_TRUE(read_heard_line(" W6ABC  2026-11-02 2026-12-30", e));
  EXPECT_FALSE(e.keep);
  EXPECT_TRUE(read_heard_line(" N0CALL 2026-11-02 2026-12-30 KEEP", e));
  EXPECT_TRUE(e.keep);
  EXPECT_EQ(heard_line(e), " N0CALL 2026-11-02 2026-12-30 keep");
  for (const char* bad : {" W6ABC 2026-11-02 2026-12-30", " W6ABC  2026-11-02 2026-12-30 ",
                          " W6ABC  2026-11-02 2026-13-30", "        2026-11-02 2026-12-30",
                          " W6ABC  2026-11-02 2026-12-30 kept", ""})
    EXPECT_FALSE(read_heard_line(bad, e)) << bad;
  EXPECT_EQ(heard_call_of(W6), " W6ABC ");
  EXPECT_EQ(heard_call_of(N0CALL), " N0CALL");
  EXPECT_EQ(heard_call_of(""), "");
}

TEST(FindPattern, WildcardsOverTheCall) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"W6*", "W6ABC", true},    {"W6*", "W6", true},        {"W6*", "K6ABC", false},
      {"?6ABC", "W6ABC", true},  {"?6ABC", "KA6ABC", false}, {"*ABC", "KA6ABC", true},
      {"*", "", true},           {"?", "", false},           {"W*6*C", "W6ABC", true},
      {"W*6*D", "W6ABC", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  // A naive matcher that tries every split at every star takes exponential time here.
  const std::string many_stars = "*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*B";
  EXPECT_FALSE(wildcard_match(many_stars, std::string(4000, 'A')));
}

struct find_case {
  const char* what;
  int status;
  std::vector<std::string> found;  // the lines printed before the summary, dates left out
};

TEST(Find, CallsPatternsAndAreas) {
  const find_case cases[] = {
      {"w6abc", 0, {W6}}, {" W6ABC", 0, {W6}},    {"n0call", 0, {N0CALL}},
      {"N0CAL", 1, {}},   {"?6ABC", 0, {K6, W6}}, {"*6ABC", 0, {K6, W6, KA6}},
      {"W6*", 0, {W6}},   {".CA", 0, {W6, KA6}},  {".#socal", 0, {W6}},
      {".CAN", 0, {K6}},  {".DEU", 0, {Q9}},      {".CA.USA", 0, {W6, KA6}},
      {".USA.CA", 1, {}}, {".C", 1, {}},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({N0CALL, K6, W6, KA6, Q9});
    const process_result r = morskale(s, {"--find", c.what});
    EXPECT_EQ(r.status, c.status) << c.what << r.err;
    std::string want;
    for (const std::string& line : c.found) want += line + "\n";
    want += "HLOOKUP.BB: 5 lines, " + std::to_string(c.found.size()) + " found\n";
    EXPECT_EQ(r.out, want) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(list_dir(s.msgs()), std::vector<std::string>{"HLOOKUP.BB"}) << c.what;
  }
}

// The heard dates beside the records found: in step, a run behind, missing, or with a line not
// of the form after the last record found, which shows no dates at all.
TEST(Find, HeardDatesBesideTheRecordsFound) {
  const std::string dates = "  2026-01-01 .. 2026-02-01";
  const std::vector<std::string> in_step = {
      heard(" N0CALL", "2025-01-01", "2025-02-01"), heard(" K6ABC ", "2026-01-01", "2026-02-01"),
      heard(" W6ABC ", "2026-01-01", "2026-02-01", true),
      heard("KA6ABC ", "2025-01-01", "2025-02-01"), heard(" Q9XYZ ", "2025-01-01", "2025-02-01")};
  std::vector<std::string> foreign = in_step;
  foreign.push_back("Q9XYZ");
  std::vector<std::string> behind = in_step;
  behind.erase(behind.begin() + 2);
  const struct {
    const char* what;
    std::string heard_before;  // "<missing>" for none
    std::string out;
    std::string err;
  } cases[] = {
      {"in step", crlf(in_step), K6 + dates + "\n" + W6 + dates + " keep\n", ""},
      {"a run behind", crlf(behind), K6 + dates + "\n" + W6 + "\n", ""},
      {"missing", "<missing>", K6 + "\n" + W6 + "\n", ""},
      {"a line not of the form", crlf(foreign), K6 + "\n" + W6 + "\n",
       "morskale: HEARD.DAT: line 6 is not a heard-file line; no heard dates shown\n"},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({N0CALL, K6, W6, KA6, Q9});
    if (c.heard_before != "<missing>") write_file(s.msg("HEARD.DAT"), c.heard_before);
    const process_result r = morskale(s, {"--find", "?6abc"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out + "HLOOKUP.BB: 5 lines, 2 found\n") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A find that finds nothing reads the lookup file alone: the heard file is never opened, so a
// heard file not of the form goes unsaid (no dates were to be shown).
TEST(Find, NothingFoundOpensNoHeardFile) {
  update_station s;
  s.lookup({N0CALL, K6, W6, KA6, Q9});
  write_file(s.msg("HEARD.DAT"), crlf({"not a heard-file line"}));
  process_result r;
  {
    real_file_system_on_exit restore;
    install_fault_seam();
    r = morskale(s, {"--find", "X1ABC"});
    for (const fs_call& call : call_log())
      EXPECT_EQ(call.name.find("HEARD"), std::string::npos) << operation_name(call.op);
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "HLOOKUP.BB: 5 lines, 0 found\n");
  EXPECT_EQ(r.err, "");
}

// A lookup file of many buffers' worth, its lines found read again beside heard files of every
// length and form: the dates of the records found, and where the heard file turns out not of the
// form only at its end, none at all; a few records found, and all of them (more than a listing
// holds back until the heard file is known).
TEST(Find, LongFilesBesideHeardFiles) {
  const int count = 5000;
  const std::vector<int> socal = {0, 1637, 2731, 4990, 4999};
  std::vector<int> every(count);
  for (int i = 0; i < count; ++i) every[i] = i;
  std::vector<std::string> lines = numbered_records(count, 0, ".NY.USA.NA");
  std::vector<std::string> entries;
  for (const std::string& line : lines)
    entries.push_back(heard(line.substr(0, 6) + " ", "2025-01-01", "2026-06-30"));
  for (int i : socal) lines[i] = lines[i].substr(0, 12) + ".#SOCAL.CA.USA.NA";
  std::string bytes = crlf(lines);
  // A line the lookup file holds an LF in, and a found one with a NUL that reading drops: both
  // read the long way, between runs of usual lines.
  bytes.replace(bytes.find(lines[2000]) + 16, 1, "\n");
  bytes.insert(bytes.find(lines[2731]) + 14, 1, '\0');
  lines[2000][16] = '\n';
  const std::string z(1, '\x1a');
  const std::string dates = "  2025-01-01 .. 2026-06-30";
  const struct {
    const char* what;
    std::string heard;
    int dated_up_to;  // the records found before this line show their dates
    std::string err;
  } cases[] = {
      {"in step", crlf(entries), count, ""},
      {"shorter", crlf({entries.begin(), entries.end() - 10}), 4990, ""},
      {"longer", crlf(entries) + crlf({heard(" Q9ZZZ ", "2025-01-01", "2026-06-30")}), count, ""},
      {"a line not of the form last", crlf(entries) + "Q9ZZZ\r\n", 0,
       "morskale: HEARD.DAT: line 5001 is not a heard-file line; no heard dates shown\n"},
      {"a Ctrl-Z before its end", crlf(entries) + z + "Q9ZZZ\r\n", 0,
       "morskale: HEARD.DAT: a Ctrl-Z before its end; no heard dates shown\n"},
  };
  for (const auto& c : cases)
    for (const auto& [what, found] : {std::pair{".#socal", socal}, std::pair{"*", every}}) {
      update_station s;
      write_file(s.msg("HLOOKUP.BB"), bytes);
      write_file(s.msg("HEARD.DAT"), c.heard);
      const process_result r = morskale(s, {"--find", what});
      std::string want;
      for (int i : found) want += shown(lines[i]) + (i < c.dated_up_to ? dates : "") + "\n";
      want += "HLOOKUP.BB: 5,000 lines, " + grouped(found.size()) + " found\n";
      EXPECT_EQ(r.status, 0) << c.what << " " << what;
      EXPECT_EQ(r.out, want) << c.what << " " << what;
      EXPECT_EQ(r.err, c.err) << c.what << " " << what;
    }
}

// A run that puts a new lookup file in place while --find reads the old one, as soon as the
// reading alone has come to the old file's end: the lines found are read again from the file
// that was opened, so the listing is the old file's, whole.
int g_lookup_fd = -1;
bool g_replaced = false;
std::string g_new_lookup, g_lookup_path;

int open_noting_lookup(const char* name, open_kind kind) {
  const int fd = real_file_system().open(name, kind);
  if (std::string_view(name).ends_with("HLOOKUP.BB")) g_lookup_fd = fd;
  return fd;
}

long read_replacing_at_end(int fd, void* buffer, unsigned long n) {
  const long r = real_file_system().read(fd, buffer, n);
  if (r == 0 && fd == g_lookup_fd && !g_replaced)
    g_replaced = std::rename(g_new_lookup.c_str(), g_lookup_path.c_str()) == 0;
  return r;
}

TEST(Find, ListsTheFileItOpenedThoughARunReplacedIt) {
  update_station s;
  s.lookup({N0CALL, K6, W6, KA6, Q9});
  g_new_lookup = s.msg("HLOOKUP.NEW");
  g_lookup_path = s.msg("HLOOKUP.BB");
  write_file(g_new_lookup, crlf({rec(" W6ABC", ".NV.USA.NA"), rec(" X6ABC", ".NV.USA.NA")}));
  g_replaced = false;
  process_result r;
  {
    real_file_system_on_exit restore;
    fs.open = open_noting_lookup;
    fs.read = read_replacing_at_end;
    r = morskale(s, {"--find", "?6ABC"});
  }
  EXPECT_TRUE(g_replaced);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, K6 + "\n" + W6 + "\nHLOOKUP.BB: 5 lines, 2 found\n");
}

TEST(Find, BadArgumentsAndFilesItCannotRead) {
  for (const char* bad : {"", "  ", "W6 ABC", "W6ABC.CA", ".", ".CA.", "..CA", "ABCDEFGH"}) {
    update_station s;
    s.lookup({W6});
    const process_result r = morskale(s, {"--find", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_TRUE(r.err.starts_with("morskale: --find: \"")) << bad << r.err;
  }
  update_station s;
  const process_result r = morskale(s, {"--find", "W6ABC"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("morskale: HLOOKUP.BB: No such file or directory")) << r.err;
}

// A record added, confirmed, changed, heard again by an older line and by a line without a date,
// night after night: the heard file follows the lookup file line for line.
TEST(HeardFile, DatesOverNights) {
  clock_at clock("2026-11-02");
  update_station s;
  s.lookup({K6});
  struct night {
    const char* date;
    std::vector<std::string> harvest;
    std::vector<std::string> want;
  };
  const night nights[] = {
      {"2026-11-02",
       {"R:261101/1200Z @:W6ABC.#SOCAL.CA.USA.NA"},
       {heard(" K6ABC ", "2026-11-02", "2026-11-02"),
        heard(" W6ABC ", "2026-11-01", "2026-11-01")}},
      // Confirmed unchanged ("equal"), and a new call from a ready record.
      {"2026-11-20",
       {"R:261119/1200Z @:W6ABC.#SOCAL.CA.USA.NA", KA6},
       {heard(" K6ABC ", "2026-11-02", "2026-11-02"), heard(" W6ABC ", "2026-11-01", "2026-11-19"),
        heard("KA6ABC ", "2026-11-20", "2026-11-20")}},
      // Changed: the address moves, the call keeps its first day. An older line moves nothing
      // back; a line whose date does not read as one counts as the run's day.
      {"2026-12-30",
       {"R:261230/0100Z @:W6ABC.#NOCAL.CA.USA.NA", "R:260101/1200Z @:KA6ABC.#NOCAL.CA.USA.NA",
        "R:26XX01/1200Z @:K6ABC.AZ.USA.NA"},
       {heard(" K6ABC ", "2026-11-02", "2026-12-30"), heard(" W6ABC ", "2026-11-01", "2026-12-30"),
        heard("KA6ABC ", "2026-01-01", "2026-11-20")}},
  };
  for (const night& n : nights) {
    clock_at::set(n.date);
    s.harvest(n.harvest);
    const process_result r = s.run();
    EXPECT_EQ(r.status, 0) << n.date << r.out;
    EXPECT_EQ(visible(s.file("HEARD.DAT")), visible(crlf(n.want))) << n.date;
  }
}

TEST(HeardFile, MissingForeignOrARunBehind) {
  clock_at clock("2027-01-02");
  const std::string started = "; the heard file is started anew\n";
  const std::string anew = "; a run starts it anew with 3 entries";
  const struct {
    const char* what;
    std::string heard_before;  // "<missing>" for none
    std::string err;
    std::vector<std::string> want;
    std::string preview;  // what a dry run before says of the heard file, after "HEARD.DAT: "
  } cases[] = {
      {"missing",
       "<missing>",
       "morskale: HEARD.DAT: not found" + started,
       {heard(" K6ABC ", "2027-01-02", "2027-01-02"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2027-01-02", "2027-01-02")},
       "not found" + anew},
      {"a line not of the form",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"), "K6ABC"}),
       "morskale: HEARD.DAT: line 2 is not a heard-file line" + started,
       {heard(" K6ABC ", "2027-01-02", "2027-01-02"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2027-01-02", "2027-01-02")},
       "line 2 is not a heard-file line" + anew},
      // Found only once every line has its entry: the entries written by then go too.
      {"a line not of the form after the last entry",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard(" W6ABC ", "2025-01-01", "2025-02-01"),
             heard("KA6ABC ", "2025-01-01", "2025-02-01"), "K6ABC"}),
       "morskale: HEARD.DAT: line 4 is not a heard-file line" + started,
       {heard(" K6ABC ", "2027-01-02", "2027-01-02"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2027-01-02", "2027-01-02")},
       "line 4 is not a heard-file line" + anew},
      {"data after a Ctrl-Z",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard("KA6ABC ", "2025-01-01", "2025-02-01")}) +
           "\x1a" + "K6ABC",
       "morskale: HEARD.DAT: a Ctrl-Z before its end" + started,
       {heard(" K6ABC ", "2027-01-02", "2027-01-02"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2027-01-02", "2027-01-02")},
       "a Ctrl-Z before its end" + anew},
      // In step, kept as they stand but for the "keep" word, which is written in small letters.
      {"in step, a keep in capitals",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01") + " KEEP",
             heard("KA6ABC ", "2024-01-01", "2024-02-01", true)}),
       "",
       {heard(" K6ABC ", "2025-01-01", "2025-02-01", true),
        heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2024-01-01", "2024-02-01", true)},
       "1 new entry, 0 refreshed, 0 dropped"},
      // Out of step, an entry of the new call further on: the new call takes none, and the
      // entries of the calls before it there keep theirs (the keep mark too).
      {"the new call's entry further on",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard("KA6ABC ", "2024-01-01", "2024-02-01", true),
             heard(" W6ABC ", "2020-01-01", "2020-02-01")}),
       "",
       {heard(" K6ABC ", "2025-01-01", "2025-02-01"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2024-01-01", "2024-02-01", true)},
       "1 new entry, 0 refreshed, 1 dropped"},
      // A Ctrl-Z that only line ends follow ends the file, as a DOS editor leaves it.
      {"a Ctrl-Z and a line end after the last entry",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard("KA6ABC ", "2024-01-01", "2024-02-01", true)}) +
           "\x1a\r\n",
       "",
       {heard(" K6ABC ", "2025-01-01", "2025-02-01"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2024-01-01", "2024-02-01", true)},
       "1 new entry, 0 refreshed, 0 dropped"},
      // A run behind: an entry of a call gone since, none for the call added since.
      {"a run behind",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard(" Q1GONE", "2025-01-01", "2025-02-01"),
             heard("KA6ABC ", "2024-01-01", "2024-02-01", true)}),
       "",
       {heard(" K6ABC ", "2025-01-01", "2025-02-01"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2024-01-01", "2024-02-01", true)},
       "1 new entry, 0 refreshed, 1 dropped"},
      // A run behind a prune (its heard file left as it was): the call pruned is back, new to
      // the lookup file, and its entry in step is dropped as another call's would be.
      {"a run behind a prune, the call pruned back",
       crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
             heard(" W6ABC ", "2020-01-01", "2020-02-01"),
             heard("KA6ABC ", "2024-01-01", "2024-02-01", true)}),
       "",
       {heard(" K6ABC ", "2025-01-01", "2025-02-01"), heard(" W6ABC ", "2026-12-30", "2026-12-30"),
        heard("KA6ABC ", "2024-01-01", "2024-02-01", true)},
       "1 new entry, 0 refreshed, 1 dropped"},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({K6, KA6});
    write_file(s.msg("HLOOKUP.OLD"), "");
    if (c.heard_before != "<missing>") write_file(s.msg("HEARD.DAT"), c.heard_before);
    s.harvest({"R:261230/1532Z @:W6ABC.#SOCAL.CA.USA.NA"});
    const process_result dry = morskale(s, {"--dry-run"});
    EXPECT_NE(dry.out.find("\ndry run: HEARD.DAT: " + c.preview + "\n"), std::string::npos)
        << c.what << "\n"
        << dry.out;
    const process_result r = s.run();
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(visible(s.file("HEARD.DAT")), visible(crlf(c.want))) << c.what;
    EXPECT_EQ(list_dir(s.msgs()),
              (std::vector<std::string>{"HEARD.DAT", "HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"}))
        << c.what;
  }
}

TEST(HeardFile, CheckNotesADryRunShowsASortKeepsInStep) {
  clock_at clock("2027-01-02");
  update_station s;
  s.lookup({W6, K6});
  write_file(s.msg("HEARD.DAT"), crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
                                       heard(" Q1GONE", "2025-01-01", "2025-02-01")}));
  process_result r = morskale(s, {"--check"});
  EXPECT_EQ(r.status, 0);  // the heard file changes no status
  EXPECT_TRUE(r.out.ends_with(
      "note: HEARD.DAT: 1 record without an entry, 1 entry without a record; a run puts it in "
      "step\n"))
      << r.out;
  s.harvest({"R:261230/1532Z @:W6ABC.#SOCAL.CA.USA.NA", "R:261230/1532Z @:Q2NEW.CA.USA.NA"});
  r = morskale(s, {"--dry-run"});
  EXPECT_NE(r.out.find("dry run: HEARD.DAT: 2 new entries, 0 refreshed, 1 dropped\ndry run: "),
            std::string::npos)
      << r.out;
  r = morskale(s, {"--sort"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(visible(s.file("HEARD.DAT")),
            visible(crlf({heard(" K6ABC ", "2025-01-01", "2025-02-01"),
                          heard(" W6ABC ", "2027-01-02", "2027-01-02")})));
  r = morskale(s, {"--check"});
  EXPECT_TRUE(r.out.ends_with("\nHLOOKUP.BB: 2 lines, 0 problems\n")) << r.out;
}

// A heard file in step that fills the reading's buffer many times over: every entry is kept as
// it stands, wherever its line falls in the buffer, but for the calls heard now, the new call
// (whose search ahead passes a thousand entries by) and "KEEP", written in small letters.
TEST(HeardFile, ALongHeardFileInStepKeepsItsEntries) {
  clock_at clock("2027-01-02");
  std::vector<std::string> lookup;
  std::vector<std::string> before;
  std::vector<std::string> want;
  for (int i = 0; i < 6000; ++i) {
    const std::string suffix = {static_cast<char>('A' + i / 676),
                                static_cast<char>('A' + i / 26 % 26),
                                static_cast<char>('A' + i % 26)};
    const std::string call = " Q0" + suffix;
    if (suffix == "CAB") {  // new tonight, between ...CAA and ...CAC
      want.push_back(heard(call + " ", "2026-12-30", "2026-12-30"));
      continue;
    }
    lookup.push_back(rec(call, ".CA.USA.NA"));
    const char* first = i % 13 == 0 ? "2024-03-01" : "2025-01-01";
    const std::string entry = heard(call + " ", first, "2026-06-30");
    const char* keep = i % 11 == 0 ? " KEEP" : i % 7 == 0 ? " keep" : "";
    before.push_back(entry + keep);
    if (suffix == "EAA")  // heard tonight
      want.push_back(heard(call + " ", first, "2026-12-30", *keep != 0));
    else
      want.push_back(entry + (*keep ? " keep" : ""));
  }
  update_station s;
  s.lookup(lookup);
  write_file(s.msg("HLOOKUP.OLD"), "");
  write_file(s.msg("HEARD.DAT"), crlf(before));
  s.harvest({"R:261230/1532Z @:Q0CAB.CA.USA.NA", "R:261230/1532Z @:Q0EAA.CA.USA.NA"});
  const process_result r = s.run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.file("HEARD.DAT"), crlf(want));
}

// A heard file not of the form, found only after the entries the lookup file's lines use: the
// note of --check and the line of a dry run say that a run starts it anew.
TEST(HeardFile, CheckAndDryRunFindAForeignHeardFileToItsEnd) {
  clock_at clock("2027-01-02");
  const std::string entries = crlf(
      {heard(" K6ABC ", "2025-01-01", "2025-02-01"), heard(" W6ABC ", "2025-01-01", "2025-02-01")});
  const struct {
    const char* what;
    std::string heard_before;
    std::string why;
  } cases[] = {
      {"a line not of the form at the end", entries + "K6ABC\r\n",
       "line 3 is not a heard-file line"},
      {"data after a Ctrl-Z", entries + "\x1a" + "K6ABC", "a Ctrl-Z before its end"},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({K6, W6});
    write_file(s.msg("HEARD.DAT"), c.heard_before);
    process_result r = morskale(s, {"--check"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_NE(r.out.find("note: HEARD.DAT: " + c.why + "; a run starts it anew\n"),
              std::string::npos)
        << c.what << r.out;
    s.harvest({"R:261230/1532Z @:Q2NEW.CA.USA.NA"});
    r = morskale(s, {"--dry-run"});
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_NE(
        r.out.find("dry run: HEARD.DAT: " + c.why + "; a run starts it anew with 3 entries\n"),
        std::string::npos)
        << c.what << r.out;
  }
}

TEST(Prune, StaleAndPruneAtTheirEdges) {
  clock_at clock("2027-01-31");
  const std::vector<std::string> heard_before = {
      heard(" K6ABC ", "2025-01-01", "2026-12-31"),        // 31 days ago
      heard(" W6ABC ", "2025-01-01", "2027-01-01"),        // exactly 30 days ago: kept
      heard("KA6ABC ", "2025-01-01", "2026-12-01", true),  // keep
      heard(" N0CALL", "2025-01-01", "2026-01-01")};
  // Q9XYZ has no entry: heard today.
  auto station_with = [&](update_station& s) {
    s.lookup({K6, W6, KA6, N0CALL, Q9});
    write_file(s.msg("HEARD.DAT"), crlf(heard_before));
    write_file(s.msg("PRUNED.IN"), crlf({rec(" Q1OLD", ".NY.USA.NA")}));
  };
  for (const char* option : {"--stale", "--prune"})
    for (const char* days : {"29", "0", "-30", "30x", "", "123456"}) {
      update_station s;
      station_with(s);
      const process_result r = morskale(s, {option, days});
      EXPECT_EQ(r.status, 2) << option << " " << days;
      EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({K6, W6, KA6, N0CALL, Q9})) << option << days;
    }
  update_station s;
  station_with(s);
  process_result r = morskale(s, {"--stale", "30"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, K6 + "  last heard 2026-12-31\n" + KA6 + "  last heard 2026-12-01, keep\n" +
                       N0CALL +
                       "  last heard 2026-01-01\nHLOOKUP.BB: 5 lines, 3 not heard in 30 days\n");
  r = morskale(s, {"--stale", "400"});
  EXPECT_EQ(r.status, 1);
  r = morskale(s, {"--prune", "30"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "- " + K6 + "  (last heard 2026-12-31)\n- " + N0CALL +
                       "  (last heard 2026-01-01)\nHLOOKUP.BB pruned: 2 records not heard in 30 "
                       "days removed to PRUNED.IN, 3 kept; HLOOKUP.OLD is the file before\n");
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({W6, KA6, Q9}));
  EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({K6, W6, KA6, N0CALL, Q9}));
  EXPECT_EQ(s.file("PRUNED.IN"), crlf({rec(" Q1OLD", ".NY.USA.NA"), K6, N0CALL}));
  EXPECT_EQ(s.file("HEARD.DAT"),
            crlf({heard_before[1], heard_before[2], heard(" Q9XYZ ", "2027-01-31", "2027-01-31")}));
  r = morskale(s, {"--prune", "30"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "HLOOKUP.BB: 3 lines, none unheard in 30 days: nothing to prune\n");
  // A prune that would empty the lookup file is refused.
  clock_at::set("2030-01-01");
  update_station all;
  all.lookup({K6});
  write_file(all.msg("HEARD.DAT"), crlf({heard_before[0]}));
  r = morskale(all, {"--prune", "30"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "HLOOKUP.BB not pruned: no record heard in 30 days, and it would be empty; nothing "
            "was changed\n");
  EXPECT_EQ(list_dir(all.msgs()), (std::vector<std::string>{"HEARD.DAT", "HLOOKUP.BB"}));
}

// Ten weeks of nightly runs with random harvests and a prune each month: after every run the heard
// file is in step with the lookup file, and no call's last day moves back while it stays.
TEST(HeardFile, InStepOverWeeksOfNights) {
  clock_at clock("2026-01-01");
  update_station s;
  s.lookup({});
  std::mt19937 random(28);
  std::map<std::string, std::string> last_seen;  // call -> last day
  for (int night = 0; night < 70; ++night) {
    const heard_day today = *day_of_date_text("2026-01-01") + night;
    g_now = today * 86400LL + 3600;
    std::vector<std::string> harvest;
    for (int i = 0; i < 12; ++i) {
      const int n = static_cast<int>(random() % 60);
      char line[80];
      const std::string date = date_text(today - static_cast<heard_day>(random() % 20));
      std::snprintf(line, sizeof line, "R:%c%c%c%c%c%c/1200Z @:Q%dA%c.%s.USA.NA", date[2], date[3],
                    date[5], date[6], date[8], date[9], n % 10, 'A' + n / 10,
                    random() % 2 ? "CA" : "NY");
      harvest.push_back(line);
    }
    s.harvest(harvest);
    ASSERT_EQ(s.run().status, 0) << night;
    if (night % 30 == 29) {
      ASSERT_LT(morskale(s, {"--prune", "30"}).status, 2) << night;
    }
    const std::vector<std::string> lines = lines_of(s.file("HLOOKUP.BB"));
    const std::vector<std::string> entries = lines_of(s.file("HEARD.DAT"));
    ASSERT_EQ(entries.size(), lines.size()) << night;
    for (size_t i = 0; i < lines.size(); ++i) {
      heard_entry e;
      ASSERT_TRUE(read_heard_line(entries[i], e)) << night << entries[i];
      ASSERT_EQ(e.call, heard_call_of(lines[i])) << night;
      EXPECT_LE(e.first, e.last) << night << entries[i];
      EXPECT_LE(e.last, today) << night << entries[i];
      const std::string last = date_text(e.last);
      EXPECT_GE(last, last_seen[e.call]) << night << entries[i];
      last_seen[e.call] = last;
    }
  }
}

}  // namespace
