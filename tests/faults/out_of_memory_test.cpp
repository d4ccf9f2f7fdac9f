// A run that runs out of memory ends with the error report "Out of memory" and its line on
// standard error, and status 1, like any other failure; a check says "Out of memory" and ends
// with status 2. Under a limit on its address space, a dry run needs no more room than a run. This
// test program replaces the global allocator with one that refuses, once armed, every request of at
// least a given size; the seam's open arms it at a chosen file, and the next channel buffer a run
// asks for is then refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "file_system.h"
#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

// Requests of this many bytes or more are refused while armed; 0 disarms.
std::size_t g_refuse_from = 0;

// The seam's open arms the allocator when it opens the file named here.
const char* g_armed_at_open = nullptr;
std::size_t g_refuse_on_arming = 0;

int open_and_arm(const char* name, open_kind kind) {
  if (g_armed_at_open && std::strcmp(name, g_armed_at_open) == 0)
    g_refuse_from = g_refuse_on_arming;
  return real_file_system().open(name, kind);
}

void* allocate(std::size_t n) {
  if (g_refuse_from != 0 && n >= g_refuse_from) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
// The forms that give nullptr in place of raising (the standard library's temporary buffers)
// take their memory from the same place, so every delete finds what it frees.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return g_refuse_from != 0 && n >= g_refuse_from ? nullptr : std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
  return operator new(n, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

TEST(OutOfMemory, EndsTheRunWithTheReportAndKeepsTheStationsFiles) {
  struct memory_case {
    const char* what;
    int (*program)(int, const char* const*);
    const char* armed_at_open;  // the allocator refuses from the open of this file on
    std::size_t refuse_from;    // bytes
    const char* report;
  };
  const memory_case cases[] = {
      {"talviren, reading the stored number", talviren_main, "MORSKALE.INI", 4096,
       "\r\nOut of memory in line 50 of module TALVIREN at address 1A01:0032\r\n"},
      {"morskale, taking in the harvest", morskale_main, "MORSKALE.INI", 4096,
       "\r\nOut of memory in module MORSKALE at address 2B02:001E\r\n"},
      // Once the merge has looked at the log's end, its channels cannot get their buffers.
      {"morskale, merging", morskale_main, "NEWADR.IN", 4096,
       "\r\nOut of memory in module MORSKALE at address 2B02:0032\r\n"},
  };
  for (const auto& c : cases) {
    station s;
    const std::string lookup = crlf({" Q0AAA      .CA.USA.NA"});
    const std::string harvest = crlf({" Q9ZZZ      .NY.USA.NA"});
    write_file(s.msg("HLOOKUP.BB"), lookup);
    write_file(s.msg("LOOKUP.IN"), harvest);
    write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
    g_armed_at_open = c.armed_at_open;
    g_refuse_on_arming = c.refuse_from;
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.open = open_and_arm;
      r = run_in_process(c.program, s.home());
    }
    g_refuse_from = 0;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.what;
    EXPECT_EQ(r.err, std::string(c.program == talviren_main ? "talviren" : "morskale") +
                         ": out of memory\n")
        << c.what;
    EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), lookup) << c.what;
    EXPECT_EQ(read_file(s.msg("LOOKUP.IN")), harvest) << c.what;
    EXPECT_EQ(read_file(s.msg("MSGNO.FIL")), " 1 \r\n") << c.what;
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.OLD"))) << c.what;
    EXPECT_EQ(read_file(s.msg("NEWADR.IN")).value_or(""), "") << c.what;
  }
}

// The process's address space now, in bytes.
std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs `entry` with `args` in a child process in directory `cwd`, its address space limited to
// what it holds at the start plus `headroom` bytes, as a limit a sysop sets (ulimit -v,
// systemd's MemoryMax=) bounds a run. Its status is 128 + the signal when one ended it.
process_result run_child_within(std::size_t headroom, int (*entry)(int, const char* const*),
                                const std::string& cwd, const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<const char*> argv{"program"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const rlimit limit{address_space_in_use() + headroom, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    int status = 0;
    try {
      status = entry(static_cast<int>(argv.size()), argv.data());
    } catch (...) {
      std::abort();  // what the program's own main does with what its entry lets out
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto drain = [](std::FILE* f) {
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    return bytes;
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), drain(out), drain(err)};
}

// AddressSanitizer keeps its own maps, which a limit on the address space does not leave room
// for.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::size_t kHeadroom = 16u << 20;

// A harvest of 48 MB of lines that give no record: a run goes through it in a few pages of
// memory, and so must the dry run, which lists only the first of them.
TEST(OutOfMemory, UnderAMemoryLimitADryRunOfABigHarvestGoesThrough) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  if (std::getenv("STATION_EMULATOR"))
    GTEST_SKIP() << "an emulator leaves its guest's address space unlimited";
  station s;
  write_file(s.msg("HLOOKUP.BB"), crlf({" Q0AAA      .CA.USA.NA"}));
  std::string harvest;
  const std::string tail(1000, 'X');
  for (int i = 0; i < 24000; ++i) {
    harvest += "R:930101/1200Z @:G" + std::to_string(i) + "ABC.#LDN.GBR.EU " + tail + "\r\n";
    harvest += "not a route line " + std::to_string(i) + " " + tail + "\r\n";
  }
  write_file(s.msg("LOOKUP.IN"), harvest);
  const process_result dry = run_child_within(kHeadroom, morskale_main, s.home(), {"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_NE(
      dry.out.find(
          "\n... and 23,900 more (not a route line)\n... and 23,900 more (a "
          "station outside the USA (RECORDS=WORLD in MORSKALE.INI makes records "
          "for it))\nrecords: stations in the USA (RECORDS=WORLD in MORSKALE.INI "
          "makes records for every country)\ndry run: HEARD.DAT: not found; a run starts it anew "
          "with 1 entry\ndry run: 0 added, 0 changed, 0 "
          "equal, 0 repeats left out, 48,000 route lines dropped, 0 lines left for "
          "the next run\n"),
      std::string::npos)
      << dry.out.substr(dry.out.size() > 400 ? dry.out.size() - 400 : 0);
  const process_result run = run_child_within(kHeadroom, morskale_main, s.home(), {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(s.msg("LOOKUP.IN")), std::nullopt);
}

// A lookup file of 48 MB of lines that repeat the call of a harvested record: the dry run goes
// through it in the room of a run, listing only the first of the lines it leaves out.
TEST(OutOfMemory, UnderAMemoryLimitADryRunOverManyRepeatedLookupLinesGoesThrough) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  station s;
  std::string lookup = " Q0AAA      .CA.USA.NA\r\n";
  const std::string tail(1000, 'X');
  for (int i = 0; i < 48000; ++i)
    lookup += " Q0AAA      .#" + tail + std::to_string(i) + ".CA.USA.NA\r\n";
  write_file(s.msg("HLOOKUP.BB"), lookup);
  write_file(s.msg("LOOKUP.IN"), crlf({" Q0AAA      .TX.USA.NA"}));
  const process_result dry = run_child_within(kHeadroom, morskale_main, s.home(), {"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("\n... and 47,900 more (each repeats the call of an earlier line)\n"),
            std::string::npos)
      << dry.out.substr(dry.out.size() > 400 ? dry.out.size() - 400 : 0);
  const process_result run = run_child_within(kHeadroom, morskale_main, s.home(), {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), crlf({" Q0AAA      .TX.USA.NA"}));
}

// A check that runs out of memory says so, as a run does, instead of being aborted.
TEST(OutOfMemory, UnderAMemoryLimitACheckSaysOutOfMemory) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
  if (std::getenv("STATION_EMULATOR"))
    GTEST_SKIP() << "an emulator leaves its guest's address space unlimited";
  station s;
  write_file(s.msg("HLOOKUP.BB"), crlf({" Q0AAA      .CA.USA.NA"}));
  const process_result enough = run_child_within(kHeadroom, morskale_main, s.home(), {"--check"});
  EXPECT_EQ(enough.status, 0) << enough.err;
  EXPECT_EQ(enough.out,
            "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for every "
            "country)\nHLOOKUP.BB: 1 line, 0 problems\n");
  // Less room than the check's tables of calls take.
  const process_result short_of_room =
      run_child_within(256u << 10, morskale_main, s.home(), {"--check"});
  EXPECT_EQ(short_of_room.status, 2);
  EXPECT_EQ(short_of_room.out, "");
  EXPECT_EQ(short_of_room.err, "morskale: Out of memory\n");
  EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), crlf({" Q0AAA      .CA.USA.NA"}));
}

}  // namespace
