// A live station: runs that overlap, a run lock held by another process or by a run that died,
// and runs of both programs while messages arrive and a reader opens the lookup file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "channel.h"
#include "console.h"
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
    int lock = real_file_system().lock_directory(directory.c_str(), 0);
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

// The console seam for one test: standard error a console or not, the key prompt replaced.
bool g_error_is_console = false;
struct console_for_test {
  explicit console_for_test(bool error_is_console) {
    g_error_is_console = error_is_console;
    console.error_is_console = [] { return g_error_is_console; };
  }
  ~console_for_test() { console = real_console(); }
};

// A run that has to wait for the run lock goes on once the holder is gone. When standard error
// is a console (a sysop started it by hand) it says so once, naming the message directory as the
// settings name it; under cron or the Task Scheduler it says nothing. A run that finds the lock
// free says nothing either way.
TEST(RunLock, ARunWaitsForTheOtherAndThenGoesOnSayingSoOnAConsole) {
  for (bool on_console : {true, false}) {
    console_for_test seam(on_console);
    locked_station s, free;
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
    // The rotation's "DEL HLOOKUP.OLD" finds no old backup and says so.
    EXPECT_EQ(
        r.err,
        (on_console ? "morskale: waiting for another run in " + s.msgs() + " ...\n"
                    : std::string()) +
            "File not found\r\nmorskale: HEARD.DAT: not found; the heard file is started anew\n")
        << on_console;
    EXPECT_EQ(run_in_process(talviren_main, free.home()).err, "") << on_console;
  }
}

// A run that gives up waiting says it waited, then why it ended.
TEST(RunLock, ARunThatGivesUpSaysItWaitedOnAConsole) {
  console_for_test seam(true);
  patience_for_test patience(milliseconds(200));
  locked_station s;
  pid_t holder = hold_lock_in_child(s.msgs());
  process_result r = run_in_process(talviren_main, s.home());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "talviren: waiting for another run in " + s.msgs() + " ...\ntalviren: " +
                       s.msgs() + ": the run lock was held by another run for 200 ms\n");
}

// What the station holds at the moment a failed run waits for the key of its prompt.
struct at_the_prompt {
  bool asked = false;
  bool lock_free = false;
  bool channels_closed = false;
  std::string file;  // the file under watch, as it stands on the disk then
};
at_the_prompt g_prompt;
std::string g_watched;  // the file to read at the prompt, and the directory to lock

void look_at_the_station() {
  g_prompt.asked = true;
  const std::string directory = g_watched.substr(0, g_watched.rfind('/'));
  int lock = real_file_system().lock_directory(directory.c_str(), 0);
  g_prompt.lock_free = lock >= 0;
  if (lock >= 0) real_file_system().unlock_directory(lock);
  g_prompt.channels_closed = true;
  for (int channel = 1; channel <= 255; ++channel)
    if (!channel_file_name(channel).empty()) g_prompt.channels_closed = false;
  g_prompt.file = read_file(g_watched).value_or("<missing>");
}

// A failed run on a terminal has written out and closed its files and given up the run lock
// before it waits for the key: a sysop away from the keyboard holds up no other run. A dry run
// does not wait.
TEST(RunLock, AFailedRunGivesUpTheLockAndItsFilesBeforeTheKeyPrompt) {
  struct prompt_case {
    const char* what;
    int (*program)(int, const char* const*);
    std::vector<std::string> args;
    const char* watched;  // a file the run was writing when it failed
    std::string written;  // what that file holds at the prompt
  };
  const prompt_case cases[] = {
      // The merge has logged Q1CCC when it meets the lookup line holding an LF; the failed run
      // has put the log back as it was, absent.
      {"morskale", morskale_main, {}, "NEWADR.IN", "<missing>"},
      // The harvest holds message 1's route line when message 2 turns out to be a directory.
      {"talviren",
       talviren_main,
       {},
       "LOOKUP.IN",
       kHarvest + "R:240101/1200Z @:QX0ABC.CA.USA.NA\r\n"},
      {"morskale --dry-run", morskale_main, {"--dry-run"}, nullptr, ""},
  };
  for (const prompt_case& c : cases) {
    console_for_test seam(false);
    console.wait_for_key = look_at_the_station;
    locked_station s;
    write_file(s.msg("HLOOKUP.BB"), kLookup + " Q5ZZZ      .TX.USA.NA\r\njunk\nmore\r\n");
    write_file(s.msg("BB1.MSG"), "R:240101/1200Z @:QX0ABC.CA.USA.NA\r\n");
    make_dir(s.msg("BB2.MSG"));
    g_prompt = {};
    g_watched = s.msg(c.watched ? c.watched : "HLOOKUP.BB");
    process_result r = run_in_process(c.program, s.home(), c.args);
    EXPECT_EQ(r.status, 1) << c.what << visible(r.out);
    EXPECT_EQ(g_prompt.asked, c.watched != nullptr) << c.what;
    if (!c.watched) continue;
    EXPECT_TRUE(g_prompt.lock_free) << c.what;
    EXPECT_TRUE(g_prompt.channels_closed) << c.what;
    EXPECT_EQ(visible(g_prompt.file), visible(c.written)) << c.what;
  }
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

// Waiting for the run lock is fair: against other runs that follow one another without a
// pause, each waiting for the one before, a run that waits has its turn within a few of theirs,
// not only when it happens to find the lock free. The others here are processes that take the
// lock, hold it a moment, give it up and start over a moment later, as looping runs do. The test
// holds the lock while talviren and the others come to wait, then counts the others' turns until
// talviren has had its own, not the time.
TEST(RunLock, AWaiterHasItsTurnAmongRunsThatLoop) {
  constexpr int kLoops = 8;
  constexpr long kTurnsAllowed = 100;  // a fair wait takes about kLoops turns
  locked_station s;
  struct shared_counts {
    std::atomic<long> turns;
    std::atomic<bool> stop;
  };
  void* memory = mmap(nullptr, sizeof(shared_counts), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  shared_counts* counts = new (memory) shared_counts{{0}, {false}};
  const int held = open(s.msgs().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::vector<pid_t> loops;
  for (int i = 0; i < kLoops; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // no loop outlives the test
      close(held);                       // the test's hold is the test's alone
      int fd = open(s.msgs().c_str(), O_RDONLY | O_DIRECTORY);
      while (!counts->stop) {
        if (flock(fd, LOCK_EX) != 0) _exit(1);
        ++counts->turns;
        usleep(2000);  // the run
        flock(fd, LOCK_UN);
        usleep(1000);  // the next run starting
      }
      _exit(0);
    }
    loops.push_back(pid);
  }
  // Five runs one after the other, each waiting among the loops; the first comes while the test
  // holds the lock.
  std::vector<long> turns_waited;
  for (int run = 0; run < 5; ++run) {
    pid_t waiter = spawn(TALVIREN_PATH, s.home());
    if (run == 0) {
      usleep(300 * 1000);  // time for talviren to come to its wait; not part of what is tested
      close(held);
    }
    const long turns_before = counts->turns;
    int status = -1;
    for (;;) {
      if (waitpid(waiter, &status, WNOHANG) == waiter) break;
      if (counts->turns - turns_before > kTurnsAllowed) {
        kill(waiter, SIGKILL);
        waitpid(waiter, &status, 0);
        break;
      }
      usleep(1000);
    }
    turns_waited.push_back(counts->turns - turns_before);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ": " << status;
  }
  counts->stop = true;
  for (pid_t pid : loops) EXPECT_EQ(wait_for(pid), 0);
  munmap(memory, sizeof(shared_counts));
  for (long turns : turns_waited) EXPECT_LE(turns, kTurnsAllowed);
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
