// The built programs under a file size limit and stopped by a signal, as cron and systemd run
// them: a write past the limit (ulimit -f, LimitFSIZE=) is a failure like a full disk, and a
// SIGTERM or Ctrl-C stops the run at its next safe point with the report, standard error saying
// why and the station as the run found it. Each run is a real child process, so that the
// system's own signals and limits reach it; the fault walk sends the signal at every call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "console.h"
#include "fault_seam.h"
#include "lookup_records.h"
#include "morskale.h"
#include "program_start.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

// `count` lookup records in order, some 30 bytes each.
std::vector<std::string> records(int count) {
  std::vector<std::string> v;
  for (int n = 0; n < count; ++n) {
    char call[16];
    std::snprintf(call, sizeof call, " Q%04d", n);
    v.push_back(rec(call, ".CA.USA.NA"));
  }
  return v;
}

// A station whose update adds a record and whose harvest reads one message.
struct small_station : station {
  small_station() {
    write_file(msg("HLOOKUP.BB"), crlf(records(20)));
    write_file(msg("LOOKUP.IN"), crlf({"R:240415/1532Z 4411@:QX9ZZZ.NV.USA.NA"}));
    write_file(msg("NEWADR.IN"), crlf({rec(" Q0001", ".NY.USA.NA")}));
    write_file(msg("MSGNO.FIL"), " 1 \r\n");
    write_file(msg("BB1.MSG"), crlf({"R:240415/1532Z 4411@:QX1AAA.TX.USA.NA", "", "text"}));
  }
};

// Runs `program` in the station's home as a child process, with `before_exec` called in the
// child and `while_running` (given the child's process number) in the test meanwhile.
process_result run_child(const std::string& program, const station& s,
                         const std::function<void()>& before_exec,
                         const std::function<void(pid_t)>& while_running = {}) {
  char out_name[] = "/tmp/station-out-XXXXXX";
  char err_name[] = "/tmp/station-err-XXXXXX";
  const int out = mkstemp(out_name), err = mkstemp(err_name);
  unlink(out_name);
  unlink(err_name);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(s.home().c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    alarm(60);  // no child outlives a hung test
    before_exec();
    exec_program(program);  // through the emulator, for a build for another machine
    _exit(127);
  }
  if (while_running) while_running(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  auto drained = [](int fd) {
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char block[4096];
    for (long n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, size_t(n));
    close(fd);
    return bytes;
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), drained(out),
          drained(err)};
}

// What changed in the station's files since `before`; the message directory's own time changes
// with a file the run made and deleted again.
std::vector<std::string> file_changes(const station& s, const station_snapshot& before) {
  std::vector<std::string> changes;
  for (const std::string& change : changes_between(before, snapshot_of(s)))
    if (change != s.msgs() + " was modified (its time changed)") changes.push_back(change);
  return changes;
}

struct size_limit_case {
  const char* what;
  const char* program;
  const char* big_file;  // made larger than the limit
  const char* report;
  const char* err;
};

// A write that starts at or past the limit used to end the run with SIGXFSZ (status 153), no
// report and HLOOKUP.NEW left behind. Now it is "Disk full", and the station stays as it was.
TEST(FileSizeLimit, AWritePastTheLimitFailsLikeAFullDisk) {
  constexpr rlim_t kLimit = 64 * 1024;
  const size_limit_case cases[] = {
      {"a log already past the limit", MORSKALE_PATH, "NEWADR.IN",
       "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
       "morskale: NEWADR.IN: File too large\n"},
      // The write that reaches the limit stores part of its bytes, as on a full disk.
      {"a new lookup file that reaches the limit", MORSKALE_PATH, "HLOOKUP.BB",
       "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
       "morskale: HLOOKUP.NEW: the disk is full: a write stored only part of its bytes\n"},
      {"a harvest already past the limit", TALVIREN_PATH, "LOOKUP.IN",
       "\r\nDisk full in line 90 of module TALVIREN at address 1A01:005A\r\n",
       "talviren: LOOKUP.IN: File too large\n"},
  };
  for (const size_limit_case& c : cases) {
    small_station s;
    const std::string name = c.big_file;
    if (name == "HLOOKUP.BB")
      write_file(s.msg(name), crlf(records(3000)));  // some 90 KB, in order
    else
      write_file(s.msg(name), crlf(std::vector<std::string>(4000, rec(" Q0001", ".NY.USA.NA"))));
    ASSERT_GT(read_file(s.msg(name))->size(), kLimit) << c.what;
    age(s);
    const station_snapshot before = snapshot_of(s);
    const process_result r = run_child(c.program, s, [] {
      const rlimit limit = {kLimit, kLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.what;
    EXPECT_EQ(visible(r.err), visible(c.err)) << c.what;
    EXPECT_EQ(file_changes(s, before), std::vector<std::string>{}) << c.what;
  }
}

// Waits until the process has put a handler of its own in place for SIGTERM (its SigCgt mask);
// false when it ended first.
bool wait_until_it_catches_sigterm(pid_t pid) {
  for (;;) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return false;
      if (line.rfind("SigCgt:", 0) == 0 &&
          ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1))
        return true;
    }
    usleep(1000);
  }
}

// Holds the run lock of the station's message directory, as another run would.
struct held_run_lock {
  // Not handed to the child, which would hold the lock with it.
  explicit held_run_lock(const station& s)
      : fd(open(s.msgs().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    flock(fd, LOCK_EX);
  }
  ~held_run_lock() { release(); }
  held_run_lock(const held_run_lock&) = delete;
  held_run_lock& operator=(const held_run_lock&) = delete;
  void release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fd;
};

struct stop_case {
  const char* program;
  int signal;
  const char* report;
  const char* err;
};

// A run waiting for another run's lock (up to ten minutes) is stopped by SIGTERM or Ctrl-C at
// once, having touched nothing; the signal reaches it once its handler is in place.
TEST(Interruption, ASignalEndsTheWaitForTheRunLockWithTheReport) {
  if (std::getenv("STATION_EMULATOR"))
    GTEST_SKIP() << "an emulator catches every signal itself: when the program's handler is in "
                    "place cannot be seen from here";
  const stop_case cases[] = {
      {MORSKALE_PATH, SIGTERM, "\r\nInterrupted in module MORSKALE at address 2B02:0014\r\n",
       "morskale: interrupted by SIGTERM\n"},
      {TALVIREN_PATH, SIGINT,
       "\r\nInterrupted in line 20 of module TALVIREN at address 1A01:0014\r\n",
       "talviren: interrupted by SIGINT\n"},
      {MORSKALE_PATH, SIGHUP, "\r\nInterrupted in module MORSKALE at address 2B02:0014\r\n",
       "morskale: interrupted by SIGHUP\n"},
  };
  for (const stop_case& c : cases) {
    small_station s;
    age(s);
    const station_snapshot before = snapshot_of(s);
    held_run_lock lock(s);
    const process_result r = run_child(
        c.program, s, [] {},
        [&](pid_t pid) {
          EXPECT_TRUE(wait_until_it_catches_sigterm(pid)) << c.err;
          kill(pid, c.signal);
        });
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.err;
    EXPECT_EQ(visible(r.err), visible(c.err));
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.err;
  }
}

// A run started to ignore SIGHUP (nohup) keeps ignoring it: it takes the lock once the other run
// gives it up, and does its work.
TEST(Interruption, ASignalTheRunWasStartedToIgnoreStaysIgnored) {
  if (std::getenv("STATION_EMULATOR"))
    GTEST_SKIP() << "an emulator catches every signal itself: when the program's handler is in "
                    "place cannot be seen from here";
  small_station s;
  held_run_lock lock(s);
  const process_result r = run_child(
      MORSKALE_PATH, s, [] { std::signal(SIGHUP, SIG_IGN); },
      [&](pid_t pid) {
        EXPECT_TRUE(wait_until_it_catches_sigterm(pid));
        kill(pid, SIGHUP);
        lock.release();
      });
  EXPECT_EQ(r.status, 0) << visible(r.out) << visible(r.err);
  EXPECT_EQ(r.err.find("interrupted"), std::string::npos) << visible(r.err);
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
}

// An interrupted run at a terminal waits for no key: the sysop who pressed Ctrl-C is not asked
// to press another. A failure of the same call still asks.
TEST(Interruption, AnInterruptedRunDoesNotWaitForAKey) {
  static int prompts;
  struct case_row {
    fault_plan plan;
    int prompts;
  };
  fault_plan signalled{op_open, 2};
  signalled.signal = SIGINT;
  const case_row rows[] = {{signalled, 0}, {{op_open, 2, EIO}, 1}};
  for (const case_row& row : rows) {
    small_station s;
    prompts = 0;
    const console_seam saved = console;
    console.wait_for_key = [] { ++prompts; };
    install_fault_seam(row.plan);
    const process_result r = run_in_process(morskale_main, s.home());
    const bool met = fault_met();
    remove_fault_seam();
    console = saved;
    EXPECT_TRUE(met);
    EXPECT_EQ(r.status, 1) << visible(r.out);
    EXPECT_EQ(prompts, row.prompts) << visible(r.err);
  }
}

}  // namespace
