// Both programs, in-process, on station files that an unlucky or hostile station leaves: a
// harvest and a log that a killed run left ending in half a line; a FIFO or a device put in a
// station file's place after the directory listing; files of zero bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>

#include "file_system.h"
#include "morskale.h"
#include "name_index.h"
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

// --- files put in a station file's place after the listing ---

// The station's entries: a regular file's bytes (its size alone past 1 MiB), "<fifo>",
// "<device>" or "<link>" otherwise.
std::map<std::string, std::string> entries_of(const std::string& dir) {
  std::map<std::string, std::string> r;
  for (const std::string& name : list_dir(dir)) {
    struct stat st;
    if (::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
    r[name] = st.st_size > (1 << 20) ? std::to_string(st.st_size) + " bytes"
              : S_ISREG(st.st_mode)  ? read_file(dir + "/" + name).value_or("?")
              : S_ISFIFO(st.st_mode) ? "<fifo>"
              : S_ISLNK(st.st_mode)  ? "<link>"
              : S_ISCHR(st.st_mode)  ? "<device>"
                                     : "<other>";
  }
  return r;
}

// What takes the file's place, and what entries_of then shows.
struct swap_kind {
  const char* what;
  const char* shown;
  bool (*make)(const std::string& path);  // false when the system does not let it be made
};

const swap_kind kFifo = {"a FIFO", "<fifo>",
                         [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }};
// A character device needs the right to make one (root); a link to one anyone can make.
const swap_kind kNullDevice = {"a device that reads empty", "<device>", [](const std::string& p) {
                                 return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
                               }};
const swap_kind kZeroDevice = {
    "a device of endless zero bytes", "<device>",
    [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }};
const swap_kind kLinkToDevice = {"a link to /dev/null", "<link>", [](const std::string& p) {
                                   return ::symlink("/dev/null", p.c_str()) == 0;
                                 }};

// The seam swaps `g_swap_name` for `g_swap` at the moment the program opens it for reading,
// well after the listing showed it as a regular file.
const char* g_swap_name = nullptr;
std::string g_swap_path;
const swap_kind* g_swap = nullptr;
bool g_swapped = false;

int open_swapping(const char* name, open_kind kind) {
  const bool reading = kind == open_reading || kind == open_reading_listed;
  if (g_swap && !g_swapped && reading && same_file_name(name, g_swap_name)) {
    g_swapped = true;
    if (::unlink(g_swap_path.c_str()) != 0 || !g_swap->make(g_swap_path)) g_swap = nullptr;
  }
  return real_file_system().open(name, kind);
}

// A station for either program: messages 1 to 3, the stored number 1, a harvest line, a lookup
// file and a log.
void set_up_for_both(input_station& s) {
  set_up(s, crlf({route("QX9ZZZ")}));
  write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
  write_file(s.msg("NEWADR.IN"), crlf({"QX8YYY      .NY.USA.NA"}));
}

// A station file other than a message that is not a regular file when it is opened ends the run
// with "Path/File access error" and status 1, and nothing changes: no read waits on a FIFO or
// reads a device. A message opened on the listing's word is read without waiting, and a device
// of endless zero bytes in its place is one line too long, a message missing.
TEST(StationInput, AFileSwappedForAFifoOrADeviceIsRefusedOrReadWithoutWaiting) {
  const struct {
    const char* file;
    const swap_kind& kind;
    bool harvest;  // talviren, else morskale
    bool refused;  // the run ends with the report, changing nothing
  } cases[] = {
      {"HLOOKUP.BB", kFifo, false, true},         {"HLOOKUP.BB", kNullDevice, false, true},
      {"HLOOKUP.BB", kLinkToDevice, false, true}, {"LOOKUP.IN", kFifo, false, true},
      {"LOOKUP.IN", kNullDevice, false, true},    {"MSGNO.FIL", kFifo, true, true},
      {"MSGNO.FIL", kNullDevice, true, true},     {"BB2.MSG", kFifo, true, false},
      {"BB2.MSG", kZeroDevice, true, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.file) + " swapped for " + c.kind.what;
    input_station s;
    set_up_for_both(s);
    std::map<std::string, std::string> want = entries_of(s.msgs());
    want[c.file] = c.kind.shown;
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.open = open_swapping;
      g_swap_name = c.file;
      g_swap_path = s.msg(c.file);
      g_swap = &c.kind;
      g_swapped = false;
      r = c.harvest ? s.harvest() : s.update();
    }
    if (!g_swap) {
      std::printf("not run (the system does not let this test make it): %s\n", what.c_str());
      continue;
    }
    ASSERT_TRUE(g_swapped) << what;
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << what << ": " << r.out;
      EXPECT_NE(r.out.find("Path/File access error"), std::string::npos) << what << ": " << r.out;
      EXPECT_EQ(entries_of(s.msgs()), want) << what;
    } else {
      // The message is missing to the scan; the others are harvested.
      EXPECT_EQ(r.status, 0) << what << ": " << r.out;
      EXPECT_EQ(visible(s.file("LOOKUP.IN")),
                visible(crlf({route("QX9ZZZ"), route("QX0AAA"), route("QX2BBB")})))
          << what;
      // A FIFO reads as an empty message, just made: one the station may still be writing,
      // whose number the run keeps.
      EXPECT_EQ(s.file("MSGNO.FIL"), &c.kind == &kFifo ? " 2 \r\n" : " 3 \r\n") << what;
    }
  }
}

// --- files of zero bytes ---

long g_bytes_read = 0;

long read_counting(int fd, void* buf, unsigned long n) {
  const long r = real_file_system().read(fd, buf, n);
  if (r > 0) g_bytes_read += r;
  return r;
}

// A station file of 256 MiB of zero bytes (a sparse file, which costs no disk space) is one
// line too long: the run ends with "Out of string space" and status 1 after reading some tens
// of KiB of it, and the station's files stay as they were. (The NUL bytes dropped from a line once
// did not count towards its length: such a lookup file was read whole and became one empty line.)
TEST(StationInput, AFileOfZeroBytesEndsTheRunAfterOneLongestLine) {
  const struct {
    const char* file;
    bool harvest;  // talviren, else morskale
  } cases[] = {{"HLOOKUP.BB", false}, {"LOOKUP.IN", false}, {"MSGNO.FIL", true}};
  for (const auto& c : cases) {
    input_station s;
    set_up_for_both(s);
    const int fd = ::open(s.msg(c.file).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0) << c.file;
    ASSERT_EQ(::ftruncate(fd, 256L << 20), 0) << c.file;
    ::close(fd);
    const std::map<std::string, std::string> before = entries_of(s.msgs());
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.read = read_counting;
      g_bytes_read = 0;
      r = c.harvest ? s.harvest() : s.update();
    }
    EXPECT_EQ(r.status, 1) << c.file << ": " << r.out;
    EXPECT_NE(r.out.find("Out of string space"), std::string::npos) << c.file << ": " << r.out;
    EXPECT_LT(g_bytes_read, 1L << 20) << c.file;
    std::map<std::string, std::string> after = entries_of(s.msgs());
    // A merge that fails leaves its unfinished HLOOKUP.NEW, empty here, as any failed merge.
    if (after.count("HLOOKUP.NEW") && after["HLOOKUP.NEW"].empty()) after.erase("HLOOKUP.NEW");
    EXPECT_EQ(after, before) << c.file;
  }
}

}  // namespace
