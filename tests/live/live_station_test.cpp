// A live station: runs that overlap, a run lock held by another process or by a run that died,
// and runs of both programs while messages arrive and a reader opens the lookup file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "file_system.h"
#include "morskale.h"
#include "program_start.h"
#include "run_lock.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

using std::chrono::milliseconds;

const std::string kLookup = " Q0AAA      .CA.USA.NA\r\n";
const std::string kHarvest = " Q1CCC      .NY.USA.NA\r\n";

struct locked_station : station {
  locked_station() {
    write_file(msg("HLOOKUP.BB"), kLookup);
    write_file(msg("LOOKUP.IN"), kHarvest);
    write_file(msg("MSGNO.FIL"), " 1 \r\n");
  }
};

// The run lock, taken in a child process that holds it until it is killed.
pid_t hold_lock_in_child(const std::string& directory) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int lock = real_file_system().try_lock_directory(directory.c_str());
    char c = lock >= 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 0;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  close(ready[0]);
  close(ready[1]);
  return pid;
}

struct patience_for_test {
  explicit patience_for_test(milliseconds m) { set_run_lock_patience(m); }
  ~patience_for_test() { set_run_lock_patience(kRunLockPatience); }
};

// A run lock that another process holds: each program, and a dry run, waits the patience out,
// then ends with "Permission denied" and a line naming the message directory, and has touched
// nothing of the station. A station in another directory does not wait; once the holder dies
// without giving the lock up, the system drops it and the run goes on.
TEST(RunLock, AHeldLockMakesEveryRunGiveUpTouchingNothingAndADeadHolderReleasesIt) {
  struct held_case {
    const char* what;
    int (*program)(int, const char* const*);
    std::vector<std::string> args;
    const char* report;
  };
  const held_case cases[] = {
      {"talviren",
       talviren_main,
       {},
       "\r\nPermission denied in line 20 of module TALVIREN at address 1A01:0014\r\n"},
      {"morskale",
       morskale_main,
       {},
       "\r\nPermission denied in module MORSKALE at address 2B02:0014\r\n"},
      // A dry run takes the run lock as a run does, so it never reads a station another run is
      // halfway through.
      {"morskale --dry-run",
       morskale_main,
       {"--dry-run"},
       "\r\nPermission denied in module MORSKALE at address 2B02:0014\r\n"
       "dry run: a run would fail here; nothing was changed\n"},
  };
  patience_for_test patience(milliseconds(200));
  for (const held_case& c : cases) {
    locked_station s, other;
    age(s);
    const station_snapshot before = snapshot_of(s);
    pid_t holder = hold_lock_in_child(s.msgs());
    auto started = std::chrono::steady_clock::now();
    process_result r = run_in_process(c.program, s.home(), c.args);
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(200)) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.what;
    EXPECT_EQ(r.err, std::string(c.program == talviren_main ? "talviren: " : "morskale: ") +
                         s.msgs() + ": the run lock was held by another run for 200 ms\n")
        << c.what;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(run_in_process(c.program, other.home(), c.args).status, 0) << c.what;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run_in_process(c.program, s.home(), c.args).status, 0) << c.what;
  }
}

TEST(RunLock, ARunWaitsForTheOtherAndThenGoesOn) {
  locked_station s;
  pid_t holder = hold_lock_in_child(s.msgs());
  std::thread release([holder] {
    std::this_thread::sleep_for(milliseconds(200));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  });
  process_result r = run_in_process(morskale_main, s.home());
  release.join();
  EXPECT_EQ(r.status, 0) << visible(r.out);
  EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), kLookup + kHarvest);
}

// --- both programs overlapping while messages arrive ---

pid_t spawn(const char* program, const std::string& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> words = program_command(program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A distinct six-character call, its digit in column 3, for every n below 26 * 10 * 26 * 26.
std::string call_of(int n) {
  char call[8];
  std::snprintf(call, sizeof call, "Q%c%d%c%cZ", 'A' + n % 26, n / 26 % 10, 'A' + n / 260 % 26,
                'A' + n / 6760 % 26);
  return call;
}

TEST(LiveStation, OverlappingRunsWhileMessagesArriveLoseNoStation) {
  constexpr int kMessages = 1500;
  station s;
  write_file(s.msg("HLOOKUP.BB"), "");
  std::atomic<bool> writing{true};
  std::atomic<long> opens{0}, misses{0};

  // The BBS: messages one after another, each written under another name and renamed into
  // place, as a whole file.
  std::thread writer([&] {
    for (int n = 1; n <= kMessages; ++n) {
      const std::string tmp = s.msg("incoming.tmp");
      write_file(tmp, "R:240101/1200Z @:" + call_of(n) + ".CA.USA.NA\r\nFrom: X\r\n\r\ntext\r\n");
      std::rename(tmp.c_str(), s.msg("BB" + std::to_string(n) + ".MSG").c_str());
      if (n % 50 == 0) std::this_thread::sleep_for(milliseconds(30));
    }
    writing = false;
  });
  // A reader that opens the lookup file again and again, as the BBS does.
  std::thread reader([&] {
    while (writing) {
      int fd = open(s.msg("HLOOKUP.BB").c_str(), O_RDONLY);
      ++opens;
      if (fd < 0)
        ++misses;
      else
        close(fd);
    }
  });
  // Runs of both programs, started in pairs that overlap.
  int round = 0;
  while (writing && round < 200) {
    pid_t t = spawn(TALVIREN_PATH, s.home());
    pid_t m = spawn(MORSKALE_PATH, s.home());
    pid_t t2 = spawn(TALVIREN_PATH, s.home());
    EXPECT_EQ(wait_for(t), 0);
    EXPECT_EQ(wait_for(m), 0);
    EXPECT_EQ(wait_for(t2), 0);
    ++round;
  }
  writer.join();
  reader.join();
  // Drain: one run after the other until every message is harvested and merged.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(wait_for(spawn(TALVIREN_PATH, s.home())), 0);
    EXPECT_EQ(wait_for(spawn(MORSKALE_PATH, s.home())), 0);
  }
  std::set<std::string> calls;
  for (const std::string& line : lines_of(read_file(s.msg("HLOOKUP.BB")).value_or("")))
    calls.insert(line.substr(0, 6));
  int lost = 0;
  for (int n = 1; n <= kMessages; ++n)
    if (!calls.count(call_of(n))) ++lost;
  EXPECT_EQ(lost, 0) << "of " << kMessages << " stations, after " << round << " rounds";
  EXPECT_EQ(calls.size(), static_cast<size_t>(kMessages));
  EXPECT_GT(opens.load(), 0);
  EXPECT_EQ(misses.load(), 0) << "of " << opens.load() << " opens of HLOOKUP.BB";
}

}  // namespace
