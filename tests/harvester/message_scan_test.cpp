// Whole runs of the harvester, in-process, on small stations built in a temporary directory.
#include "message_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

#include "fault_seam.h"
#include "file_system.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

std::string route(const std::string& call, const std::string& date = "240101") {
  return "R:" + date + "/1200Z 1@:" + call + ".CA.USA.NA";
}

// A distinct station for every n below 10000: the key is the seven characters ":QXnnnn".
std::string call_of(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "QX%04d", n);
  return buf;
}

// The seam's clock during a run: an hour after the real one, so that the messages a test writes
// count as written long ago, or g_now when a test sets it.
long long g_now = 0;
long long test_clock() {
  return g_now ? g_now : static_cast<long long>(std::time(nullptr)) + 3600;
}

struct harvest_station : station {
  void message(float n, const std::vector<std::string>& lines) {
    write_file(msg(message_file_name(n)), crlf(lines));
  }
  // Messages first..last, each with one route line of its own station and a body.
  void messages(int first, int last) {
    for (int n = first; n <= last; ++n)
      message(static_cast<float>(n), {route(call_of(n)), "From: X", "", "text"});
  }
  void stored(const std::string& bytes) { write_file(msg("MSGNO.FIL"), bytes); }
  process_result run() {
    const auto real_clock = fs.clock;
    fs.clock = test_clock;
    process_result r = run_in_process(talviren_main, home());
    fs.clock = real_clock;
    return r;
  }
  std::string lookup_in() const { return read_file(msg("LOOKUP.IN")).value_or("<missing>"); }
  std::string msgno() const { return read_file(msg("MSGNO.FIL")).value_or("<missing>"); }
};

std::string routes(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back(route(call_of(n)));
  return crlf(lines);
}

// A message's name is "BB", the number as number_text writes it without its leading blank,
// and ".MSG".
TEST(MessageScan, MessageNamesFollowTheNumbersText) {
  const struct {
    float number;
    const char* name;
  } cases[] = {{1, "BB1.MSG"},        {9, "BB9.MSG"},         {10, "BB10.MSG"},
               {4711, "BB4711.MSG"},  {65536, "BB65536.MSG"}, {9999999, "BB9999999.MSG"},
               {1e7f, "BB1E+07.MSG"}, {0, "BB0.MSG"},         {-999, "BB-999.MSG"},
               {1.5f, "BB1.5.MSG"},   {0.25f, "BB.25.MSG"}};
  for (const auto& c : cases) EXPECT_EQ(message_file_name(c.number), c.name) << c.number;
}

// One run on a station: where the scan starts, what it reads and where it ends.
struct scan_case {
  const char* what;
  std::optional<std::string> stored;        // MSGNO.FIL's bytes; none: no MSGNO.FIL
  std::vector<std::pair<int, int>> ranges;  // messages first..last, each its own station, a body
  std::vector<float> messages;              // messages holding one route line of their own
  std::vector<std::pair<float, std::string>> raw;  // messages with these bytes
  std::string want_msgno;
  std::string want_harvest;  // exact bytes of LOOKUP.IN
};

std::string own(float n) {
  return route(call_of(static_cast<int>(n) + 100));
}

const std::string kLongLine = route("QX0BBB") + std::string(40000, 'x');

const scan_case kScanCases[] = {
    {"no MSGNO.FIL and no message: both files made, nothing read",
     std::nullopt,
     {},
     {},
     {},
     " 0 \r\n",
     ""},
    {"a first run: the probe finds 1, the scan starts 1000 below and ends 1001 past 10",
     std::nullopt,
     {{1, 10}},
     {},
     {},
     " 10 \r\n",
     routes(1, 10)},
    {"between probe numbers (26, 51): found by the scan of every number",
     std::nullopt,
     {{30, 40}},
     {},
     {},
     " 40 \r\n",
     routes(30, 40)},
    {"an empty MSGNO.FIL: the probe", "", {}, {1, 2}, {}, " 2 \r\n", crlf({own(1), own(2)})},
    {"an empty first line reads as 0", "\r\n", {}, {1}, {}, " 1 \r\n", crlf({own(1)})},
    {"0: the probe", " 0 \r\n", {}, {1}, {}, " 1 \r\n", crlf({own(1)})},
    {"250 missing numbers are passed over",
     " 500 \r\n",
     {{500, 520}, {771, 771}},
     {},
     {},
     " 771 \r\n",
     routes(500, 520) + routes(771, 771)},
    {"the 251st in a row ends the scan",
     " 500 \r\n",
     {{500, 520}, {772, 772}},
     {},
     {},
     " 520 \r\n",
     routes(500, 520)},
    {"the stored message gone, nothing after it: kept", " 500 \r\n", {}, {}, {}, " 500 \r\n", ""},
    {"the stored message gone, one after it",
     " 500 \r\n",
     {},
     {502},
     {},
     " 502 \r\n",
     crlf({own(502)})},
    {"only an empty message, long written: kept",
     " 500 \r\n",
     {},
     {},
     {{500, ""}, {501, ""}},
     " 500 \r\n",
     ""},
    {"above 65536: nothing is tried, the number kept",
     " 70000 \r\n",
     {},
     {70000, 1},
     {},
     " 70000 \r\n",
     ""},
    {"the last number there is", " 65536 \r\n", {}, {65536}, {}, " 65536 \r\n", crlf({own(65536)})},
    {"negative: names with a minus sign",
     "-5 \r\n",
     {},
     {-5, -3},
     {},
     "-3 \r\n",
     crlf({own(-5), own(-3)})},
    // Single precision cannot count on from -1E+10: without an end the scan would try the same
    // message for ever.
    {"too large to count on from: one message",
     "-1E+10 \r\n",
     {},
     {},
     {{-1e10f, crlf({route("QX0ABC")})}},
     "-1E+10 \r\n",
     crlf({route("QX0ABC")})},
    {"the last message read, not the last route line, nor an empty message",
     " 1 \r\n",
     {},
     {},
     {{1, crlf({route("QX0AAA"), "Body"})},
      {2, crlf({"From: nobody", route("QX0BBB")})},  // no route line first: ends its head
      {3, ""}},
     " 2 \r\n",
     crlf({route("QX0AAA")})},
    {"LF-only line ends throughout: one long line, nothing captured",
     " 1 \r\n",
     {},
     {2},
     {{1, route("QX0AAA") + "\n" + route("QX0BBB") + "\n"}},
     " 2 \r\n",
     crlf({own(2)})},
    {"an LF inside the first line; the route line after it is captured",
     " 1 \r\n",
     {},
     {2},
     {{1, route("QX0AAA") + "\n" + route("QX0BBB") + "\r\n" + route("QX0DDD") + "\r\nHello\r\n"}},
     " 2 \r\n",
     crlf({route("QX0DDD"), own(2)})},
    {"the same on a first run",
     std::nullopt,
     {},
     {},
     {{1,
       "R:930101/1200Z @:N6AAA.CA.USA\nR:930101/1200Z @:N6BBB.CA.USA\r\n"
       "R:930101/1200Z @:N6CCC.CA.USA\r\nHello\r\n"}},
     " 1 \r\n",
     "R:930101/1200Z @:N6CCC.CA.USA\r\n"},
    {"a line holding an LF that is no route line still ends the head",
     " 1 \r\n",
     {},
     {2},
     {{1, route("QX0AAA") + "\r\nHello\n" + route("QX0BBB") + "\r\n"}},
     " 2 \r\n",
     crlf({route("QX0AAA"), own(2)})},
    {"an over-long line is a miss; what was captured before it stays",
     " 1 \r\n",
     {},
     {2},
     {{1, crlf({route("QX0AAA"), kLongLine})}},
     " 2 \r\n",
     crlf({route("QX0AAA"), own(2)})},
};

TEST(MessageScan, Cases) {
  for (const auto& c : kScanCases) {
    harvest_station s;
    if (c.stored) s.stored(*c.stored);
    for (const auto& [first, last] : c.ranges) s.messages(first, last);
    for (float n : c.messages) s.message(n, {own(n)});
    for (const auto& [n, bytes] : c.raw) write_file(s.msg(message_file_name(n)), bytes);
    process_result r = s.run();
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.out;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
    EXPECT_EQ(visible(s.lookup_in()), visible(c.want_harvest)) << c.what;
  }
}

TEST(MessageScan, CapturesFirstLineOfEachStationPerRun) {
  harvest_station s;
  s.stored(" 1 \r\n");
  const std::string a = "R:240101/1200Z @:QX0ABC.CA.USA.NA first";
  const std::string a_again = "R:240102/1200Z @:QX0ABC.CA.USA.NA again";
  const std::string a_lower = "R:240101/1200Z @:qx0abc.CA.USA.NA";
  const std::string no_at = "R:240101/1200Z from nowhere";
  const std::string no_at_same_head = "R:240101 other text";  // same first seven characters
  const std::string empty_key = "R:240101/1200Z @";
  const std::string empty_key_again = "R:240103/1200Z @";
  s.message(1, {a, a_again, a_lower, no_at});
  s.message(2, {no_at_same_head, empty_key, a, empty_key_again, "body"});
  EXPECT_EQ(s.run().status, 0);
  std::string first_run = crlf({a, a_lower, no_at, empty_key});
  EXPECT_EQ(visible(s.lookup_in()), visible(first_run));
  // The next run starts at the stored message 2 and knows no station yet.
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(first_run + crlf({no_at_same_head, empty_key, a})));
}

TEST(MessageScan, FindsMessageFilesInAnyLetterCase) {
  harvest_station s;
  write_file(s.msg("bb1.msg"), crlf({route("QX0AAA")}));
  write_file(s.msg("Bb2.Msg"), crlf({route("QX0BBB")}));
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0AAA"), route("QX0BBB")})));
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
}

TEST(MessageScan, FullTableEndsTheRunAndTheNextRunRereadsThatMessage) {
  harvest_station s;
  std::vector<std::string> first, second;
  for (int i = 1; i <= 300; ++i) first.push_back(route(call_of(i)));
  for (int i = 301; i <= 550; ++i) second.push_back(route(call_of(i)));
  s.stored(" 1 \r\n");
  s.message(1, first);
  s.message(2, second);
  s.message(3, {route("QX9ZZZ")});
  const process_result full = s.run();
  EXPECT_EQ(full.status, 0);
  // Standard error says where it stopped.
  EXPECT_EQ(full.err,
            "talviren: 499 stations harvested, stopped at BB2.MSG; the next run goes on from "
            "there\n");
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
  EXPECT_EQ(s.lookup_in(), routes(1, 499));  // the 499th station ends it; no 500th
  const process_result next = s.run();
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(s.lookup_in(), routes(1, 499) + routes(301, 550) + crlf({route("QX9ZZZ")}));
  EXPECT_EQ(visible(s.msgno()), visible(" 3 \r\n"));
}

// The first listing of a run, taken while the station writes messages: it lacks the names in
// g_unlisted, though the files are there. A listing begun later holds them.
std::vector<std::string> g_unlisted;
bool g_dropped = false;  // the listing that lacked them has been taken
void (*g_each_listed)(void*, const char*, bool) = nullptr;
bool g_dropping = false;
void each_but_unlisted(void* context, const char* name, bool regular) {
  for (const std::string& n : g_unlisted)
    if (n == name) {
      g_dropping = true;
      return;
    }
  g_each_listed(context, name, regular);
}
int listing_without_some(const char* directory, void (*each)(void*, const char*, bool),
                         void* context) {
  if (g_dropped) return real_file_system().list_directory(directory, each, context);
  g_each_listed = each;
  g_dropping = false;
  int r = real_file_system().list_directory(directory, each_but_unlisted, context);
  g_dropped = g_dropping;
  return r;
}

std::vector<std::string> names_of(int first, int last) {
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) names.push_back("BB" + std::to_string(n) + ".MSG");
  return names;
}

TEST(MessageScan, AMessageTheListingMissedIsReadNotSkipped) {
  struct listing_case {
    const char* what;
    std::optional<std::string> stored;
    std::vector<std::pair<int, int>> ranges;  // the messages there
    std::vector<std::string> unlisted;
    std::string want_harvest, want_msgno;
    std::vector<int> empty = {};  // empty messages there
    bool lower = false;           // every name in lower case
  };
  const listing_case cases[] = {
      {"one message missing from the listing, a later one in it",
       " 1 \r\n",
       {{1, 8}},
       {"BB5.MSG"},
       routes(1, 8),
       " 8 \r\n"},
      {"several in a row", " 1 \r\n", {{1, 8}}, names_of(4, 6), routes(1, 8), " 8 \r\n"},
      {"a long run of them", " 1 \r\n", {{1, 60}}, names_of(10, 49), routes(1, 60), " 60 \r\n"},
      {"one message in lower case",
       " 1 \r\n",
       {{1, 8}},
       {"bb5.msg"},
       routes(1, 8),
       " 8 \r\n",
       {},
       true},
      // The probe passes over 1; 26 starts the scan at -974, and the 975 numbers below 1 are
      // asked of the disk with 1 itself once 2 is found.
      {"the first message, on a first run",
       std::nullopt,
       {{1, 30}},
       {"BB1.MSG"},
       routes(1, 30),
       " 30 \r\n"},
      // The misses above 2 are counted once, not again on the way back from 201 to 2.
      {"an empty message far below the next one",
       " 1 \r\n",
       {{1, 1}, {201, 201}},
       {"BB2.MSG"},
       routes(1, 1) + routes(201, 201),
       " 201 \r\n",
       {2}},
  };
  for (const auto& c : cases) {
    harvest_station s;
    if (c.stored) s.stored(*c.stored);
    for (const auto& [first, last] : c.ranges) s.messages(first, last);
    for (int n : c.empty) s.message(static_cast<float>(n), {});
    if (c.lower)
      for (const std::string& name : list_dir(s.msgs()))
        if (name.rfind("BB", 0) == 0) {
          std::string lower = name;
          for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          ASSERT_EQ(std::rename(s.msg(name).c_str(), s.msg(lower).c_str()), 0);
        }
    g_unlisted = c.unlisted;
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.list_directory = listing_without_some;
      g_dropped = false;
      r = s.run();
      EXPECT_TRUE(g_dropped) << c.what << ": no listing lacked the messages";
    }
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(visible(s.lookup_in()), visible(c.want_harvest)) << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
  }
}

// Messages 1, 21, 41, ...: a gap of 19 numbers after each. The names of a gap are asked of the
// disk before the scan reads past it, in a fresh listing for the first few gaps and by opening
// them after that, so the directory is not listed again for every message, and a message that
// every listing lacks (one the station wrote while each was taken) is still read.
std::string g_never_listed;
long g_listings = 0;
void (*g_each_of_listing)(void*, const char*, bool) = nullptr;
void each_but_never_listed(void* context, const char* name, bool regular) {
  if (name != g_never_listed) g_each_of_listing(context, name, regular);
}
int listing_without_one(const char* directory, void (*each)(void*, const char*, bool),
                        void* context) {
  ++g_listings;
  g_each_of_listing = each;
  return real_file_system().list_directory(directory, each_but_never_listed, context);
}

TEST(MessageScan, AGappedNumberingIsNotListedAgainForEveryMessage) {
  const struct gapped_case {
    const char* what;
    std::string never_listed;
  } cases[] = {
      {"every message in every listing", ""},
      // Past the fresh listings, the names are asked by opening them.
      {"a message of the last gaps that no listing holds", "BB1981.MSG"},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    std::vector<std::string> want;
    for (int n = 1; n <= 2001; n += 20) {
      s.message(static_cast<float>(n), {route(call_of(n)), "From: X"});
      want.push_back(route(call_of(n)));
    }
    g_never_listed = c.never_listed;
    g_listings = 0;
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.list_directory = listing_without_one;
      r = s.run();
    }
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.out << r.err;
    EXPECT_EQ(visible(s.lookup_in()), visible(crlf(want))) << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(" 2001 \r\n")) << c.what;
    // The home directory's, the message directory's and four fresh ones, not one for each of
    // the 100 gaps.
    EXPECT_LE(g_listings, 6) << c.what;
  }
}

// A message that becomes something else between the listing and its open: the listing showed
// a regular file, so the open takes its word (one call), and nothing waits whatever stands there.
std::string g_replaced;  // the message to replace once a listing has shown it
void (*g_replace)(const std::string& path) = nullptr;
void (*g_each_shown)(void*, const char*, bool) = nullptr;
bool g_shown = false;
void each_noting_the_message(void* context, const char* name, bool regular) {
  if (std::string(name) == "BB2.MSG") g_shown = true;
  g_each_shown(context, name, regular);
}
int listing_then_replace(const char* directory, void (*each)(void*, const char*, bool),
                         void* context) {
  g_each_shown = each;
  g_shown = false;
  int r = real_file_system().list_directory(directory, each_noting_the_message, context);
  if (g_shown && !g_replaced.empty()) {
    ::unlink(g_replaced.c_str());
    g_replace(g_replaced);
    g_replaced.clear();
  }
  return r;
}

TEST(MessageScan, AMessageReplacedAfterTheListingIsReadWithoutWaiting) {
  struct replace_case {
    const char* what;
    void (*replace)(const std::string& path);
    int status;
    int last_read;  // the messages harvested are 1 .. last_read, but for 2
    bool second_read;
  };
  const replace_case cases[] = {
      // No writer: read at once, as an empty message.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 0, 3,
       false},
      // A link is opened and checked as any file that the listing did not show as regular.
      {"a link to a FIFO",
       [](const std::string& p) {
         ASSERT_EQ(::mkfifo((p + ".P").c_str(), 0644), 0);
         ASSERT_EQ(::symlink("BB2.MSG.P", p.c_str()), 0);
       },
       1, 1, false},
      {"a directory", [](const std::string& p) { make_dir(p); }, 1, 1, false},
      {"a link to a message",
       [](const std::string& p) {
         write_file(p + ".REAL", crlf({route(call_of(2)), "From: X"}));
         ASSERT_EQ(::symlink("BB2.MSG.REAL", p.c_str()), 0);
       },
       0, 3, true},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    s.messages(1, 3);
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.list_directory = listing_then_replace;
      g_replaced = s.msg("BB2.MSG");
      g_replace = c.replace;
      r = s.run();
      EXPECT_TRUE(g_replaced.empty()) << c.what << ": not replaced";
    }
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out;
    std::vector<std::string> want;
    for (int n = 1; n <= c.last_read; ++n)
      if (n != 2 || c.second_read) want.push_back(route(call_of(n)));
    EXPECT_EQ(visible(s.lookup_in()), visible(crlf(want))) << c.what;
    if (c.status != 0) {
      EXPECT_NE(r.out.find("Path/File access error"), std::string::npos) << c.what << r.out;
    }
    EXPECT_EQ(visible(s.msgno()), visible(" " + std::to_string(c.last_read) + " \r\n")) << c.what;
  }
}

// A message "file" that cannot be a message ends the run: the station must mend it, and skipping
// it would lose the message for good (a link onto a volume not mounted, say).
TEST(MessageScan, AMessageThatCannotBeReadEndsTheRunWithAReport) {
  struct unreadable_case {
    const char* what;
    void (*make)(const std::string& path);
    std::string err;
  };
  const unreadable_case cases[] = {
      {"a directory", [](const std::string& p) { make_dir(p); },
       "talviren: BB2.MSG: Is a directory\n"},
      {"a symbolic link that leads nowhere",
       [](const std::string& p) { ASSERT_EQ(::symlink("gone/BB2.MSG", p.c_str()), 0); },
       "talviren: BB2.MSG: a symbolic link that leads nowhere\n"},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    s.messages(1, 1);
    c.make(s.msg("BB2.MSG"));
    s.messages(3, 3);
    process_result r = s.run();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out,
              "\r\nPath/File access error in line 70 of module TALVIREN at address 1A01:0046\r\n")
        << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(" 1 \r\n")) << c.what;  // not moved past it
    // What the harvest channel held when the run failed is written out, as whole lines.
    EXPECT_EQ(visible(s.lookup_in()), visible(routes(1, 1))) << c.what;
  }
}

// A message that is empty or ends inside its route lines may be one the station is still
// writing. Changed within the last ten minutes (by the seam's clock), its number is what the run
// writes back, and the run harvests what follows; older, it is taken as it is.
TEST(MessageScan, AMessageStillBeingWrittenIsReadAgainByTheNextRun) {
  struct unfinished_case {
    const char* what;
    std::string bb2, bb3;  // messages 1 and 4 are whole
    long long clock;       // seconds after the messages were written
    std::string want_msgno;
    std::vector<std::string> harvested;  // from messages 2 and 3
    bool bb2_old = false;                // BB2.MSG written an hour before the others
  };
  const std::string r2 = route("QX0TWO"), r3 = route("QX0TRE"), bb3 = crlf({r3, "Body"});
  const unfinished_case cases[] = {
      {"empty, just written", "", bb3, 0, " 2 \r\n", {r3}},
      {"empty, written ten minutes ago", "", bb3, 601, " 4 \r\n", {r3}},
      {"route lines only", crlf({r2}), bb3, 599, " 2 \r\n", {r2, r3}},
      {"inside a route line", r2.substr(0, 20), bb3, 0, " 2 \r\n", {r2.substr(0, 20), r3}},
      {"a line after the route lines", crlf({r2, "From: X"}), bb3, 0, " 4 \r\n", {r2, r3}},
      {"a line after them, still without its end", crlf({r2}) + "Fro", bb3, 0, " 4 \r\n", {r2, r3}},
      {"a Ctrl-Z after the route lines", crlf({r2}) + "\x1a", bb3, 0, " 2 \r\n", {r2, r3}},
      {"the first of two", crlf({r2}), "", 0, " 2 \r\n", {r2}},
      {"the later of two, the first old", crlf({r2}), "", 0, " 3 \r\n", {r2}, true},
      // A share's clock may run a few minutes ahead of the station's.
      {"changed minutes ahead of the clock", "", bb3, -300, " 2 \r\n", {r3}},
      {"changed an hour ahead of the clock", "", bb3, -3600, " 4 \r\n", {r3}},
      // The window is ten minutes either way, its ends outside it.
      {"changed exactly ten minutes ago", "", bb3, 600, " 4 \r\n", {r3}},
      {"changed exactly ten minutes ahead", "", bb3, -600, " 4 \r\n", {r3}},
      {"changed a second less ahead", "", bb3, -599, " 2 \r\n", {r3}},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    s.messages(1, 1);
    write_file(s.msg("BB2.MSG"), c.bb2);
    write_file(s.msg("BB3.MSG"), c.bb3);
    s.messages(4, 4);
    // The times set to the second, so that the window's ends are met exactly.
    const long long written = std::time(nullptr);
    for (const char* name : {"BB2.MSG", "BB3.MSG"}) {
      const timespec at[2] = {{static_cast<time_t>(written), 0}, {static_cast<time_t>(written), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, s.msg(name).c_str(), at, 0), 0);
    }
    if (c.bb2_old) written_an_hour_ago(s.msg("BB2.MSG"));
    g_now = written + c.clock;
    process_result r = s.run();
    g_now = 0;
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.out << r.err;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
    // The run harvests every route line it read, the unfinished message's too.
    std::vector<std::string> want = {route(call_of(1))};
    want.insert(want.end(), c.harvested.begin(), c.harvested.end());
    want.push_back(route(call_of(4)));
    EXPECT_EQ(visible(s.lookup_in()), visible(crlf(want))) << c.what;
  }
}

// The message a run starts at is there because an earlier run held it: it is taken as it is
// found, however lately it changed, so that a message the station keeps changing does not hold
// the harvest back for ever.
TEST(MessageScan, TheStoredMessageIsNeverHeldAgain) {
  struct start_case {
    const char* what;
    std::string bb2;
    bool bb3;  // BB3.MSG there, whole
    std::string want_msgno;
    std::vector<std::string> harvested;
  };
  const std::string r2 = route("QX0TWO"), r3 = route("QX0TRE");
  const start_case cases[] = {
      {"empty, just written", "", true, " 3 \r\n", {r3}},
      {"route lines only, just written", crlf({r2}), true, " 3 \r\n", {r2, r3}},
      {"inside a route line", r2.substr(0, 20), true, " 3 \r\n", {r2.substr(0, 20), r3}},
      {"empty, nothing after it", "", false, " 2 \r\n", {}},
      {"route lines only, nothing after it", crlf({r2}), false, " 2 \r\n", {r2}},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 2 \r\n");
    write_file(s.msg("BB2.MSG"), c.bb2);
    if (c.bb3) write_file(s.msg("BB3.MSG"), crlf({r3, "Body"}));
    g_now = std::time(nullptr);
    process_result r = s.run();
    g_now = 0;
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.out << r.err;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
    EXPECT_EQ(visible(s.lookup_in()), visible(crlf(c.harvested))) << c.what;
  }
}

// A held message that the station then drops, with no mail after it: the runs that read nothing
// keep its number, and none of them starts the harvest over from the first message.
TEST(MessageScan, ARunThatReadsNothingDoesNotStartTheHarvestOver) {
  harvest_station s;
  s.stored(" 30 \r\n");
  s.messages(1, 30);
  s.message(31, {});
  g_now = std::time(nullptr);  // BB31.MSG just written
  EXPECT_EQ(s.run().status, 0);
  g_now = 0;
  EXPECT_EQ(visible(s.msgno()), visible(" 31 \r\n"));
  std::remove(s.msg("BB31.MSG").c_str());
  for (int run = 0; run < 2; ++run) {
    process_result r = s.run();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");  // messages below, but none is lost: 31 is gone
    EXPECT_EQ(visible(s.msgno()), visible(" 31 \r\n")) << "run " << run;
  }
  s.messages(32, 33);
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.msgno()), visible(" 33 \r\n"));
  EXPECT_EQ(visible(s.lookup_in()), visible(routes(30, 30) + routes(32, 33)));
}

// The station writes BB2.MSG in place while BB3.MSG is already there: the first run finds it
// empty and the next reads it whole, so its station reaches the lookup file. Both programs as
// built, on the real clock.
TEST(MessageScan, AMessageFoundEmptyReachesTheLookupFileOnceWritten) {
  harvest_station s;
  write_file(s.msg("HLOOKUP.BB"), "");
  s.message(1, {route("QX0ONE"), "From: X", "", "text"});
  s.message(2, {});
  s.message(3, {route("QX0TRE"), "From: X", "", "text"});
  process_result first = run_process(TALVIREN_PATH, {}, s.home());
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
  s.message(2, {route("QX0TWO"), route("QX0TRE"), "From: X", "", "text"});
  process_result second = run_process(TALVIREN_PATH, {}, s.home());
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(visible(s.msgno()), visible(" 3 \r\n"));
  process_result update = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(update.status, 0) << update.out << update.err;
  const std::string lookup = read_file(s.msg("HLOOKUP.BB")).value_or("");
  EXPECT_EQ(lines_of(lookup),
            (std::vector<std::string>{"QX0ONE      .CA.USA.NA", "QX0TRE      .CA.USA.NA",
                                      "QX0TWO      .CA.USA.NA"}))
      << visible(lookup);
}

// The time of a message that may be unfinished is asked of the disk; a disk that cannot tell
// ends the run.
TEST(MessageScan, AFailureToTellWhenAMessageChangedEndsTheRun) {
  harvest_station s;
  s.stored(" 1 \r\n");
  s.messages(1, 1);
  s.message(2, {});
  install_fault_seam({op_mtime, 1, EIO});
  process_result r = s.run();
  remove_fault_seam();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\r\nDisk-media error in line 71 "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "talviren: BB2.MSG: Input/output error\n");
  EXPECT_EQ(visible(s.msgno()), visible(" 1 \r\n"));
}

// A message that the BBS holds open without sharing (on Windows a sharing or lock violation,
// EBUSY through the seam) is taken as one still being written: the run stops before it, writes
// back its number and says so, with status 0. In use still at the next run, which starts at it,
// it ends that run with status 1, naming it; once free, it is read.
TEST(MessageScan, AMessageInUseStopsTheRunBeforeItAndThenEndsTheNextOne) {
  const std::string in_use_note =
      "talviren: BB3.MSG: in use by another program; the run stopped before it, and the next run "
      "starts there\n";
  struct in_use_case {
    const char* what;
    std::optional<std::string> stored;
    fs_operation op;  // the call on BB3.MSG that fails
    bool bb2_fresh;   // BB2.MSG empty and just written
    std::string want_msgno, want_harvest;
  };
  const in_use_case cases[] = {
      {"refused at the open", " 1 \r\n", op_open, false, " 3 \r\n", routes(1, 2)},
      {"refused at the read", " 1 \r\n", op_read, false, " 3 \r\n", routes(1, 2)},
      {"after a message still being written", " 1 \r\n", op_open, true, " 2 \r\n", routes(1, 1)},
      {"on a first run", std::nullopt, op_open, false, " 3 \r\n", routes(1, 2)},
  };
  for (const auto& c : cases) {
    harvest_station s;
    if (c.stored) s.stored(*c.stored);
    s.messages(1, 5);
    if (c.bb2_fresh) s.message(2, {});
    fault_plan busy{c.op, 1, EBUSY};
    busy.persistent = true;
    busy.only_on = "BB3.MSG";
    if (c.bb2_fresh) g_now = std::time(nullptr);
    install_fault_seam(busy);
    process_result first = s.run();
    g_now = 0;
    EXPECT_EQ(first.status, 0) << c.what << ": " << first.out << first.err;
    EXPECT_EQ(first.out, "") << c.what;
    EXPECT_EQ(first.err, in_use_note) << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
    EXPECT_EQ(visible(s.lookup_in()), visible(c.want_harvest)) << c.what;
    if (c.bb2_fresh) {
      remove_fault_seam();
      continue;
    }
    // The next run starts at it, in use still.
    process_result second = s.run();
    remove_fault_seam();
    EXPECT_EQ(second.status, 1) << c.what;
    const std::string at = c.op == op_open ? "line 70 of module TALVIREN at address 1A01:0046"
                                           : "line 71 of module TALVIREN at address 1A01:0047";
    EXPECT_EQ(visible(second.out), visible("\r\nPermission denied in " + at + "\r\n")) << c.what;
    EXPECT_EQ(
        second.err,
        "talviren: BB3.MSG: in use by another program, as it was at the end of the last run\n")
        << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(" 3 \r\n")) << c.what;
    // Let go: read from there.
    process_result third = s.run();
    EXPECT_EQ(third.status, 0) << c.what;
    EXPECT_EQ(third.err, "") << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(" 5 \r\n")) << c.what;
    EXPECT_EQ(visible(s.lookup_in()), visible(routes(1, 2) + routes(3, 5))) << c.what;
  }
}

// The number of the first call of `op` on `name` in a fault-free run of the station.
long nth_call_on(harvest_station& s, fs_operation op, const std::string& name) {
  install_fault_seam();
  s.run();
  long n = 0, found = 0;
  for (const fs_call& c : call_log()) {
    if (c.op != op) continue;
    ++n;
    if (c.name == name) {
      found = n;
      break;
    }
  }
  remove_fault_seam();
  return found;
}

TEST(MessageScan, DiskFaultsEndTheRunAndKeepTheCounter) {
  struct fault_case {
    fs_operation op;
    std::string file;
    int error;
    std::string report;
  };
  const fault_case cases[] = {
      {op_read, "BB2.MSG", EIO, "Disk-media error"},
      {op_open, "BB2.MSG", EACCES, "Permission denied"},
      {op_write, "LOOKUP.IN", ENOSPC, "Disk full"},
      {op_sync, "LOOKUP.IN", EIO, "Disk-media error"},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    s.messages(1, 3);
    // Find the call on a copy of the station, so the real run starts from the same files.
    harvest_station probe_copy;
    probe_copy.stored(" 1 \r\n");
    probe_copy.messages(1, 3);
    long nth = nth_call_on(probe_copy, c.op, c.file);
    ASSERT_GT(nth, 0) << operation_name(c.op) << " " << c.file;
    install_fault_seam({c.op, nth, c.error, false});
    process_result r = s.run();
    remove_fault_seam();
    EXPECT_EQ(r.status, 1) << operation_name(c.op) << " " << c.file;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_EQ(visible(s.msgno()), visible(" 1 \r\n")) << operation_name(c.op) << " " << c.file;
  }
}

}  // namespace

namespace {

// A station whose scan ends after too many missing numbers in a row, or past message 65536,
// while its directory holds message files beyond: one line on standard error says so, and the
// run is what the rules make it (status 0, MSGNO.FIL, the harvest). The built program, on
// stations of whole messages.
TEST(MessageScan, MessagesBeyondWhereTheScanEndedAreNamedOnStandardError) {
  struct unread_case {
    const char* what;
    std::optional<std::string> stored;
    std::vector<std::string> messages;  // whole messages, by name
    std::string want_err, want_msgno;
    std::vector<std::string> read;  // the messages harvested
  };
  const std::vector<std::string> jump = {"BB12370.MSG", "BB12700.MSG", "BB12701.MSG", "BB12702.MSG",
                                         "BB12703.MSG"};
  const unread_case cases[] = {
      {"a numbering that jumps",
       " 12370 \r\n",
       jump,
       "talviren: stopped at BB12371.MSG after 250 missing numbers; BB12700.MSG and 3 more were "
       "not read\n",
       " 12370 \r\n",
       {"BB12370.MSG"}},
      {"one message beyond",
       " 12370 \r\n",
       {"BB12370.MSG", "BB13000.MSG"},
       "talviren: stopped at BB12371.MSG after 250 missing numbers; BB13000.MSG was not read\n",
       " 12370 \r\n",
       {"BB12370.MSG"}},
      {"in lower case, named as spelled",
       " 12370 \r\n",
       {"bb12370.msg", "bb12900.msg"},
       "talviren: stopped at BB12371.MSG after 250 missing numbers; bb12900.msg was not read\n",
       " 12370 \r\n",
       {"bb12370.msg"}},
      {"a first run: the probe's 1000 missing numbers",
       std::nullopt,
       {"BB1.MSG", "BB2.MSG", "BB1500.MSG"},
       "talviren: stopped at BB3.MSG after 1000 missing numbers; BB1500.MSG was not read\n",
       " 2 \r\n",
       {"BB1.MSG", "BB2.MSG"}},
      {"past the last message number",
       " 65530 \r\n",
       {"BB65530.MSG", "BB65536.MSG", "BB65537.MSG", "BB70000.MSG"},
       "talviren: stopped after BB65536.MSG, as message numbers end at 65536; BB65537.MSG and 1 "
       "more were not read\n",
       " 65536 \r\n",
       {"BB65530.MSG", "BB65536.MSG"}},
      {"a stored number past it",
       " 70000 \r\n",
       {"BB70000.MSG"},
       "talviren: stopped after BB65536.MSG, as message numbers end at 65536; BB70000.MSG was not "
       "read\n",
       " 70000 \r\n",
       {}},
      // A station that renumbered its messages below the stored number: the run keeps it and
      // says how to read from the first.
      {"renumbered below the stored number",
       " 12000 \r\n",
       {"BB1.MSG", "BB2.MSG", "BB40.MSG"},
       "talviren: no message at or after BB12000.MSG, but BB1.MSG to BB40.MSG are below it: "
       "renumbered? delete MSGNO.FIL to read from the first\n",
       " 12000 \r\n",
       {}},
      {"one message below, in lower case",
       " 12000 \r\n",
       {"bb7.msg"},
       "talviren: no message at or after BB12000.MSG, but bb7.msg is below it: renumbered? "
       "delete MSGNO.FIL to read from the first\n",
       " 12000 \r\n",
       {}},
      {"renumbered below a number past 65536",
       " 70000 \r\n",
       {"BB3.MSG", "BB9.MSG"},
       "talviren: no message at or after BB70000.MSG, but BB3.MSG to BB9.MSG are below it: "
       "renumbered? delete MSGNO.FIL to read from the first\n",
       " 70000 \r\n",
       {}},
      // The station's newest messages deleted: the next one comes after the stored number.
      {"the last message 250 below the stored number: no word",
       " 500 \r\n",
       {"BB1.MSG", "BB250.MSG"},
       "",
       " 500 \r\n",
       {}},
      {"251 below",
       " 500 \r\n",
       {"BB249.MSG"},
       "talviren: no message at or after BB500.MSG, but BB249.MSG is below it: renumbered? "
       "delete MSGNO.FIL to read from the first\n",
       " 500 \r\n",
       {}},
      {"messages below and one after the stored number: read, no word",
       " 12000 \r\n",
       {"BB1.MSG", "BB12005.MSG"},
       "",
       " 12005 \r\n",
       {"BB12005.MSG"}},
      {"nothing beyond",
       " 12370 \r\n",
       {"BB12000.MSG", "BB12370.MSG"},
       "",
       " 12370 \r\n",
       {"BB12370.MSG"}},
      {"names that are no message of the numbering",
       " 12370 \r\n",
       {"BB12370.MSG", "BB012700.MSG", "BB12700.TXT", "XB12700.MSG", "BB12700X.MSG", "BB.MSG"},
       "",
       " 12370 \r\n",
       {"BB12370.MSG"}},
  };
  for (const auto& c : cases) {
    harvest_station s;
    if (c.stored) s.stored(*c.stored);
    std::map<std::string, std::string> route_of;
    for (const std::string& name : c.messages) {
      route_of[name] = route("Q" + std::to_string(route_of.size() + 10000));
      write_file(s.msg(name), crlf({route_of[name], "From: X", "", "text"}));
    }
    const std::vector<std::string> home_before = list_dir(s.home());
    std::vector<std::string> msgs_before = list_dir(s.msgs());
    process_result r = run_process(TALVIREN_PATH, {}, s.home());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.want_err) << c.what;
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.what;
    std::vector<std::string> want_harvest;
    for (const std::string& name : c.read) want_harvest.push_back(route_of[name]);
    EXPECT_EQ(visible(s.lookup_in()), visible(crlf(want_harvest))) << c.what;
    // Nothing else is made or changed: the messages stay as they were, LOOKUP.IN and MSGNO.FIL
    // are the only files added, the start directory is as it was.
    for (const std::string& name : c.messages)
      EXPECT_EQ(read_file(s.msg(name)), crlf({route_of[name], "From: X", "", "text"})) << c.what;
    for (const char* made : {"LOOKUP.IN", "MSGNO.FIL"})
      if (std::find(msgs_before.begin(), msgs_before.end(), made) == msgs_before.end())
        msgs_before.push_back(made);
    std::sort(msgs_before.begin(), msgs_before.end());
    EXPECT_EQ(list_dir(s.msgs()), msgs_before) << c.what;
    EXPECT_EQ(list_dir(s.home()), home_before) << c.what;
  }
}

}  // namespace
