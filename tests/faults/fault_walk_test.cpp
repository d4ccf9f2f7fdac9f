// Fault injection over whole runs: every call of every file operation of a run is made to fail
// in turn (ENOSPC, EIO, EACCES, EMFILE, and every write cut short as by a disk that fills up) or
// to end the process there as a kill -9 would, each on a fresh copy of a small station. Afterwards
// no harvested line and no lookup record may be lost, no file may be left half written, a failure
// must end with the error report and status 1, and one run without faults must bring the station to
// where a fault-free run brings it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "fault_seam.h"
#include "file_system.h"
#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

// --- the fault kinds and the run under a fault ---

struct fault_kind {
  const char* name;
  int error;
  bool crash;
  bool short_write;  // the write stores half its bytes and says so: a disk that fills up
};

const fault_kind kFaultKinds[] = {
    {"ENOSPC", ENOSPC, false, false}, {"EIO", EIO, false, false}, {"EACCES", EACCES, false, false},
    {"EMFILE", EMFILE, false, false}, {"crash", 0, true, false},  {"short write", 0, false, true},
};

// Whether the kind applies to calls of `op` (a short count exists for writes only).
bool applies(const fault_kind& kind, int op) {
  return !kind.short_write || op == op_write;
}

// The short write: a wrapper over the seam's write that stores only the first half of the
// bytes of its nth call and returns that count, as write(2) does when the disk fills up.
struct short_write_plan {
  long (*seam_write)(int, const void*, unsigned long) = nullptr;
  long nth = 0, calls = 0;
  bool met = false;
};
short_write_plan g_short;

long write_short(int fd, const void* bytes, unsigned long n) {
  if (++g_short.calls == g_short.nth && n > 1) {
    g_short.met = true;
    return g_short.seam_write(fd, bytes, n / 2);
  }
  return g_short.seam_write(fd, bytes, n);
}

using entry_point = int (*)(int, const char* const*);

struct faulted_run {
  bool crashed = false;    // the process ended at the planned call
  bool fault_met = false;  // the planned call was reached
  int status = 0;          // exit status when the run ended by itself
  std::string out;         // standard output (the error report), in-process runs only
};

// Runs `entry` on the station whose home is `home` with the fault `plan`. An error fault runs
// in this process; a crash runs in a forked child, which ends with kCrashStatus at the call.
faulted_run run_with_fault(entry_point entry, const std::string& home, const fault_plan& plan) {
  faulted_run result;
  if (!plan.crash) {
    install_fault_seam(plan);
    process_result r = run_in_process(entry, home);
    result.fault_met = fault_met();
    remove_fault_seam();
    result.status = r.status;
    result.out = r.out;
    return result;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    install_fault_seam(plan);
    process_result r = run_in_process(entry, home);
    _exit(r.status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.crashed = result.status == kCrashStatus;
  result.fault_met = result.crashed;
  return result;
}

// The run under fault `kind` at the nth call of `op`.
faulted_run run_with_fault(entry_point entry, const std::string& home, fs_operation op, long nth,
                           const fault_kind& kind) {
  if (!kind.short_write) return run_with_fault(entry, home, {op, nth, kind.error, kind.crash});
  install_fault_seam();
  g_short = short_write_plan{fs.write, nth, 0, false};
  fs.write = write_short;
  process_result r = run_in_process(entry, home);
  remove_fault_seam();
  faulted_run result;
  result.fault_met = g_short.met;
  result.status = r.status;
  result.out = r.out;
  return result;
}

// A fault-free run with the counting seam in place: its call log and calls per operation.
struct counted_run {
  process_result result;
  std::vector<fs_call> log;
  long calls[op_count_of_operations] = {};
};

counted_run run_counted(entry_point entry, const std::string& home) {
  counted_run c;
  install_fault_seam();
  c.result = run_in_process(entry, home);
  c.log = call_log();
  for (int op = 0; op < op_count_of_operations; ++op)
    c.calls[op] = call_count(static_cast<fs_operation>(op));
  remove_fault_seam();
  return c;
}

// The file or directory that the nth call of `op` in `log` concerns.
std::string nth_call_name(const std::vector<fs_call>& log, fs_operation op, long nth) {
  long n = 0;
  for (const fs_call& c : log)
    if (c.op == op && ++n == nth) return c.name;
  return "?";
}

// --- the station's message directory as a map of file name to content ---

using files = std::map<std::string, std::string>;

files snapshot(const std::string& dir) {
  files f;
  for (const std::string& name : list_dir(dir))
    if (std::optional<std::string> bytes = read_file(dir + "/" + name)) f[name] = *bytes;
  return f;
}

std::optional<std::string> get(const files& f, const std::string& name) {
  auto it = f.find(name);
  if (it == f.end()) return std::nullopt;
  return it->second;
}

std::string shown(const std::optional<std::string>& bytes) {
  return bytes ? visible(*bytes) : "<missing>";
}

struct walk_station : station {
  explicit walk_station(const files& content) {
    for (const auto& [name, bytes] : content) write_file(msg(name), bytes);
  }
  files now() const { return snapshot(msgs()); }
};

// The report that ends a failed run, as the frame prints it.
bool has_report(const std::string& out, const char* module) {
  return out.find(std::string(" module ") + module + " at address ") != std::string::npos;
}

// Keeps the command interpreter's complaints (standard error) out of the test log.
struct quiet_stderr {
  quiet_stderr() {
    std::fflush(stderr);
    saved = dup(2);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 2);
    std::fclose(null);
  }
  ~quiet_stderr() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
  int saved;
};

// --- fixtures ---

std::string rec(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

const char* const kAddresses[] = {".#SOCAL.CA.USA.NA", ".#NOCAL.CA.USA.NA", ".TX.USA.NA",
                                  ".AZ.USA.NA", ".NY.USA.NA"};

// " Q<d><x><y>X": 30 calls for each digit, in ascending key order.
std::string lookup_call(int digit, int i) {
  return std::string(" Q") + char('0' + digit) + char('A' + i / 26) + char('A' + i % 26) + 'X';
}

// 300 lookup records, sorted by characters 3 to 6.
std::vector<std::string> lookup_records() {
  std::vector<std::string> v;
  for (int d = 0; d <= 9; ++d)
    for (int i = 0; i < 30; ++i) v.push_back(rec(lookup_call(d, i), kAddresses[(d + i) % 5]));
  return v;
}

// The address text of a record: from its first "." on.
std::string address_of(const std::string& record) {
  return record.substr(record.find('.'));
}

std::string route_line(const std::string& call, const std::string& rest) {
  return "R:240415/1532Z 4411@:" + call + rest;
}

// A harvest of new, changed, equal and rejected lines, route lines and ready records.
std::vector<std::string> small_harvest() {
  const std::vector<std::string> lookup = lookup_records();
  return {
      route_line("QX0ABC", ".#SOCAL.CA.USA.NA [Anytown] Z:92001"),  // new
      route_line("QX0ABC", ".#NOCAL.CA.USA.NA [Elsewhere]"),        // same call again
      route_line("Q2ACX", ".WA.USA.NA"),                            // changed
      route_line("Q4ABX", address_of(lookup[4 * 30 + 1])),          // equal
      rec(" Q5ACX", address_of(lookup[5 * 30 + 2])),                // equal ready record
      rec(" Q6ADX", ".OR.USA.NA"),                                  // changed ready record
      rec(" Q7ZZZ", ".OR.USA.NA"),                                  // new ready record
      route_line("QX9ZZZ", ".NV.USA.NA"),                           // new, after the last line
      "R:240415/1200Z 5@:QA1XYZ.NRW.DEU.EU",                        // foreign: dropped
      "From: QX0ABC",                                               // not a route line
      route_line("QX3VES", ".CA.USA.NA [Veskor]"),                  // dropped
      route_line("QX8NOP", ""),                                     // no address: rejected
      "r:240415/1532Z 4411@:QX1LOW.CA.USA.NA",                      // lower case "r:"
  };
}

files small_update_station() {
  return {
      {"HLOOKUP.BB", crlf(lookup_records())},
      {"HLOOKUP.OLD", crlf({rec(" Q0AAX", ".CA.USA.NA")})},
      {"LOOKUP.IN", crlf(small_harvest())},
      {"NEWADR.IN", crlf({rec(" Q1AAX", ".NY.USA.NA")})},
  };
}

// More than 500 usable lines: the lines after the 500th record wait in LOOKUP.TMP, then in
// LOOKUP.IN. A LOOKUP.TMP left by an earlier crash is there too; no backup yet.
files full_intake_station() {
  std::vector<std::string> harvest;
  for (int n = 0; n < 540; ++n) {
    std::string call = std::string("QY") + char('0' + n % 10) + char('A' + n / 260) +
                       char('A' + n / 10 % 26) + 'Z';
    if (n % 2)
      harvest.push_back(route_line(call, std::string(kAddresses[n % 5]) + " [Town]"));
    else
      harvest.push_back(rec(call, kAddresses[n % 5]));
    if (n % 50 == 7) harvest.push_back("R:240415/1200Z 5@:QA1XYZ.NRW.DEU.EU");
  }
  return {
      {"HLOOKUP.BB", crlf(lookup_records())},
      {"LOOKUP.IN", crlf(harvest)},
      {"LOOKUP.TMP", crlf({"left by a crash"})},
  };
}

// Messages 20 to 32 with a gap, from the stored number 20 on, and a harvest from earlier runs.
files stored_number_station() {
  auto r = [](const char* call) {
    return "R:240415/1532Z 4411@:" + std::string(call) + ".CA.USA.NA";
  };
  return {
      {"MSGNO.FIL", " 20 \r\n"},
      {"LOOKUP.IN", crlf({r("QX0OLD"), r("QX1OLD")})},
      {"BB20.MSG", crlf({r("QX0AAA"), "From: QX0AAA", "", "text"})},
      {"BB21.MSG", crlf({r("QX0BBB"), r("QX0AAA"), r("QX0CCC"), "", "text"})},
      {"BB22.MSG", crlf({"From: QX0DDD", r("QX0DDD")})},  // no route line first: none read
      {"BB23.MSG", ""},                                   // empty: neither a miss nor a read
      {"BB24.MSG", crlf({r("QX0EEE")})},
      {"BB26.MSG", crlf({r("QX0FFF"), r("QX0GGG"), "body"})},
      {"BB30.MSG", crlf({r("QX0HHH")})},  // after the gap 27 to 29
      {"BB31.MSG", crlf({r("QX0AAA"), r("QX0III")})},
      {"BB32.MSG", crlf({r("QX0JJJ"), "", "the last message"})},
  };
}

// A first run: no counter file and no harvest yet; the probe finds message 51.
files first_run_station() {
  auto r = [](int n) { return "R:240415/1532Z 44@:QX" + std::to_string(n) + "Q.TX.USA.NA"; };
  files f;
  for (int n = 40; n <= 55; ++n)
    if (n < 45 || n > 47) f["BB" + std::to_string(n) + ".MSG"] = crlf({r(n), r(n % 3), "text"});
  return f;
}

// --- the updater's walk ---

struct update_reference {
  files start;
  files after;       // after one fault-free run
  files after_next;  // after a second one, which takes up the lines the first kept
  counted_run counted;
};

update_reference update_reference_of(const files& start) {
  update_reference ref;
  ref.start = start;
  walk_station s(start);
  ref.counted = run_counted(morskale_main, s.home());
  ref.after = s.now();
  run_in_process(morskale_main, s.home());
  ref.after_next = s.now();
  return ref;
}

// The harvest lines a state holds, a missing file and an empty one alike.
std::string harvest_of(const files& f) {
  return get(f, "LOOKUP.IN").value_or("");
}

// New-address log lines appended since `before`.
std::vector<std::string> logged_since(const files& before, const files& now) {
  std::string a = get(before, "NEWADR.IN").value_or(""), b = get(now, "NEWADR.IN").value_or("");
  if (!b.starts_with(a)) return {"<the log lost its old content>"};
  return lines_of(b.substr(a.size()));
}

// Check 4's part for the log: every record the fault-free run logged is there once or twice;
// any other line is one that the fault-free second run logs.
void check_log_after_recovery(const update_reference& ref, const files& now,
                              const std::string& where) {
  std::string old_log = get(ref.start, "NEWADR.IN").value_or("");
  std::string log = get(now, "NEWADR.IN").value_or("");
  ASSERT_TRUE(log.starts_with(old_log)) << where << "check 4: NEWADR.IN lost its old content";
  std::map<std::string, int> count;
  for (const std::string& line : lines_of(log.substr(old_log.size()))) ++count[line];
  std::vector<std::string> first = logged_since(ref.start, ref.after);
  std::vector<std::string> second = logged_since(ref.after, ref.after_next);
  std::set<std::string> first_set(first.begin(), first.end());
  std::set<std::string> second_set(second.begin(), second.end());
  for (const std::string& line : first)
    EXPECT_TRUE(count[line] == 1 || count[line] == 2)
        << where << "check 4: NEWADR.IN holds " << count[line] << " times " << visible(line);
  for (const auto& [line, n] : count)
    EXPECT_TRUE(first_set.count(line) || second_set.count(line))
        << where << "check 4: NEWADR.IN holds a record no fault-free run logs: " << visible(line);
}

void walk_update(const char* fixture, const files& start) {
  quiet_stderr quiet;
  const update_reference ref = update_reference_of(start);
  ASSERT_EQ(ref.counted.result.status, 0) << fixture << visible(ref.counted.result.out);
  const std::optional<std::string> original = get(start, "HLOOKUP.BB");
  const std::optional<std::string> result = get(ref.after, "HLOOKUP.BB");
  ASSERT_TRUE(original && result) << fixture;
  ASSERT_NE(*original, *result) << fixture << ": the harvest changes nothing";

  for (int op = 0; op < op_count_of_operations; ++op) {
    for (long nth = 1; nth <= ref.counted.calls[op]; ++nth) {
      const std::string call = nth_call_name(ref.counted.log, fs_operation(op), nth);
      for (const fault_kind& kind : kFaultKinds) {
        if (!applies(kind, op)) continue;
        const std::string where = std::string(fixture) + ": " + operation_name(fs_operation(op)) +
                                  " call " + std::to_string(nth) + " (" + call + ") " + kind.name +
                                  ": ";
        walk_station s(start);
        faulted_run r = run_with_fault(morskale_main, s.home(), fs_operation(op), nth, kind);
        const files now = s.now();
        const std::optional<std::string> bb = get(now, "HLOOKUP.BB");
        const std::optional<std::string> old = get(now, "HLOOKUP.OLD");
        EXPECT_TRUE(r.fault_met) << where << "the call was never reached (status " << r.status
                                 << ")";

        // 1. The lookup data the run started with is on disk, unchanged.
        EXPECT_TRUE(bb == original || old == original)
            << where << "check 1: the original lookup file is gone; HLOOKUP.BB " << shown(bb)
            << " HLOOKUP.OLD " << shown(old);

        // 2. Old or new, never half; the harvest kept unless the new lookup file is in place.
        const bool untouched = get(now, "LOOKUP.IN") == get(start, "LOOKUP.IN");
        const bool complete = bb == result && harvest_of(now) == harvest_of(ref.after);
        EXPECT_TRUE(bb) << where << "check 2: HLOOKUP.BB is missing";
        EXPECT_TRUE(!bb || bb == original || bb == result)
            << where << "check 2: HLOOKUP.BB is neither the old file nor the new " << shown(bb);
        EXPECT_TRUE(untouched || complete)
            << where << "check 2: neither the old state nor the new; HLOOKUP.BB " << shown(bb)
            << " LOOKUP.IN " << shown(get(now, "LOOKUP.IN"));
        std::vector<std::string> logged = logged_since(start, now);
        std::vector<std::string> may_log = logged_since(start, ref.after);
        std::set<std::string> may(may_log.begin(), may_log.end());
        for (const std::string& line : logged)
          EXPECT_TRUE(may.count(line)) << where << "check 2: NEWADR.IN holds " << visible(line);

        // 3. A failure ends with the report and status 1.
        if (!r.crashed) {
          // A failed switch goes unnoticed, as a batch CD's would; a failed DEL LOOKUP.IN after
          // the rotation leaves a harvest that the next run merges again without change.
          const bool excused = op == op_chdir || (op == op_unlink && call == "LOOKUP.IN");
          const bool reported = r.status == 1 && has_report(r.out, "MORSKALE");
          EXPECT_TRUE(reported || (excused && r.status == 0))
              << where << "check 3: status " << r.status << ", output " << visible(r.out);
        }

        // 4. One run without faults finishes the job.
        const files& want = untouched ? ref.after : ref.after_next;
        process_result next = run_in_process(morskale_main, s.home());
        EXPECT_EQ(next.status, 0) << where << "check 4: " << visible(next.out);
        const files recovered = s.now();
        EXPECT_TRUE(get(recovered, "HLOOKUP.BB") == get(want, "HLOOKUP.BB"))
            << where << "check 4: HLOOKUP.BB after one more run is not the fault-free result";
        EXPECT_EQ(visible(harvest_of(recovered)), visible(harvest_of(want)))
            << where << "check 4: LOOKUP.IN after one more run";
        check_log_after_recovery(ref, recovered, where);
      }
    }
  }
}

TEST(update_faults, WalkSmallHarvestIntoALookupFileWithBackup) {
  walk_update("small harvest", small_update_station());
}

TEST(update_faults, WalkFullIntakeKeepsTheUnreadLines) {
  walk_update("full intake", full_intake_station());
}

// Found by the walk: a failed close of the directory handle after its sync ended the run with
// status 0. It is a failure like any other now; the harvest stays for the next run.
TEST(update_faults, AFailedCloseOfTheSyncedDirectoryIsReported) {
  quiet_stderr quiet;
  const files start = small_update_station();
  const update_reference ref = update_reference_of(start);
  long nth = 0, closes = 0;
  for (const fs_call& c : ref.counted.log)
    if (c.op == op_close && ++closes && c.name == ".") nth = closes;
  ASSERT_GT(nth, 0);
  walk_station s(start);
  faulted_run r = run_with_fault(morskale_main, s.home(), {op_close, nth, EIO, false});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Disk-media error in module MORSKALE"), std::string::npos) << visible(r.out);
  EXPECT_TRUE(get(s.now(), "HLOOKUP.BB") == get(ref.after, "HLOOKUP.BB"));
  EXPECT_EQ(visible(harvest_of(s.now())), visible(harvest_of(start)));
  EXPECT_EQ(run_in_process(morskale_main, s.home()).status, 0);
  EXPECT_TRUE(get(s.now(), "HLOOKUP.BB") == get(ref.after, "HLOOKUP.BB"));
  EXPECT_FALSE(get(s.now(), "LOOKUP.IN"));
}

// --- the harvester's walk ---

struct harvest_reference {
  files start;
  files after;
  counted_run counted;
};

void walk_harvest(const char* fixture, const files& start) {
  quiet_stderr quiet;
  harvest_reference ref;
  ref.start = start;
  {
    walk_station s(start);
    ref.counted = run_counted(talviren_main, s.home());
    ref.after = s.now();
  }
  ASSERT_EQ(ref.counted.result.status, 0) << fixture << visible(ref.counted.result.out);
  const std::string start_harvest = harvest_of(start);
  const std::string full_harvest = harvest_of(ref.after);
  ASSERT_TRUE(full_harvest.starts_with(start_harvest)) << fixture;
  const std::string harvested = full_harvest.substr(start_harvest.size());
  ASSERT_FALSE(harvested.empty()) << fixture;
  const std::optional<std::string> old_counter = get(start, "MSGNO.FIL");
  const std::optional<std::string> new_counter = get(ref.after, "MSGNO.FIL");

  for (int op = 0; op < op_count_of_operations; ++op) {
    for (long nth = 1; nth <= ref.counted.calls[op]; ++nth) {
      const std::string call = nth_call_name(ref.counted.log, fs_operation(op), nth);
      for (const fault_kind& kind : kFaultKinds) {
        if (!applies(kind, op)) continue;
        const std::string where = std::string(fixture) + ": " + operation_name(fs_operation(op)) +
                                  " call " + std::to_string(nth) + " (" + call + ") " + kind.name +
                                  ": ";
        walk_station s(start);
        faulted_run r = run_with_fault(talviren_main, s.home(), fs_operation(op), nth, kind);
        const files now = s.now();
        EXPECT_TRUE(r.fault_met) << where << "the call was never reached (status " << r.status
                                 << ")";

        // 1. The harvest only grows, by whole lines, in the order of the fault-free run.
        const std::string harvest = harvest_of(now);
        EXPECT_TRUE(harvest.starts_with(start_harvest))
            << where << "check 1: LOOKUP.IN lost lines: " << visible(harvest);
        if (harvest.starts_with(start_harvest)) {
          const std::string grown = harvest.substr(start_harvest.size());
          EXPECT_TRUE(harvested.starts_with(grown) && (grown.empty() || grown.ends_with("\r\n")))
              << where << "check 1: LOOKUP.IN grew by other than whole harvested lines: "
              << visible(harvest);
        }

        // 2. The counter holds the old number, the new one, or nothing.
        const std::optional<std::string> counter = get(now, "MSGNO.FIL");
        EXPECT_TRUE(counter == old_counter || counter == new_counter || counter == "" ||
                    (!counter && !old_counter))
            << where << "check 2: MSGNO.FIL " << shown(counter);

        // 3. A failure ends with the report and status 1.
        if (!r.crashed) {
          const bool reported = r.status == 1 && has_report(r.out, "TALVIREN");
          EXPECT_TRUE(reported || (op == op_chdir && r.status == 0))
              << where << "check 3: status " << r.status << ", output " << visible(r.out);
        }

        // 4. A run without faults harvests every station the fault-free run harvested.
        process_result next = run_in_process(talviren_main, s.home());
        EXPECT_EQ(next.status, 0) << where << "check 4: " << visible(next.out);
        const files recovered = s.now();
        const std::string final_harvest = harvest_of(recovered);
        EXPECT_TRUE(final_harvest.starts_with(harvest)) << where << "check 4: LOOKUP.IN shrank";
        std::set<std::string> have, may_have;
        for (const std::string& line : lines_of(final_harvest)) have.insert(line);
        for (const std::string& line : lines_of(full_harvest)) may_have.insert(line);
        for (const std::string& line : lines_of(harvested))
          EXPECT_TRUE(have.count(line)) << where << "check 4: not harvested " << visible(line);
        for (const std::string& line : have)
          EXPECT_TRUE(may_have.count(line))
              << where << "check 4: LOOKUP.IN holds " << visible(line);
        EXPECT_TRUE(get(recovered, "MSGNO.FIL") == new_counter)
            << where << "check 4: MSGNO.FIL " << shown(get(recovered, "MSGNO.FIL"));
      }
    }
  }
}

TEST(harvest_faults, WalkStoredNumberWithAGap) {
  walk_harvest("stored number", stored_number_station());
}

TEST(harvest_faults, WalkFirstRunProbes) {
  walk_harvest("first run", first_run_station());
}

// Found by the walk: a write cut short by a full disk left half a line at the end of LOOKUP.IN,
// NEWADR.IN or MSGNO.FIL, and the next run wrote its first line onto it. A harvest larger than
// one write-out showed the same after a crash, or a failure, following a write-out that ended
// inside a line.
TEST(harvest_faults, AFullDiskLeavesNoHalfLineInTheHarvest) {
  quiet_stderr quiet;
  std::vector<std::string> heads;
  for (int n = 0; n < 300; ++n)
    heads.push_back(
        route_line("QX" + std::to_string(n) + "Q", ".CA.USA.NA [" + std::string(250, 'x') + "]"));
  const files start = {{"MSGNO.FIL", " 1 \r\n"}, {"BB1.MSG", crlf(heads)}};
  ASSERT_GT(crlf(heads).size(), 64u * 1024);
  std::set<std::string> harvested(heads.begin(), heads.end());
  struct full_disk_case {
    long nth;  // which write: 1 the first write-out of the harvest, 2 the one at its sync
    fault_kind kind;
  };
  const full_disk_case cases[] = {{2, {"crash", 0, true, false}},
                                  {1, {"short write", 0, false, true}},
                                  {2, {"ENOSPC", ENOSPC, false, false}},
                                  {2, {"short write", 0, false, true}}};
  for (const auto& c : cases) {
    const std::string where = "write call " + std::to_string(c.nth) + " " + c.kind.name + ": ";
    walk_station s(start);
    faulted_run r = run_with_fault(talviren_main, s.home(), op_write, c.nth, c.kind);
    EXPECT_TRUE(c.kind.crash ? r.crashed : r.status == 1) << where << r.status;
    if (!c.kind.crash) {
      EXPECT_NE(r.out.find("Disk full"), std::string::npos) << where << r.out;
    }
    const std::string harvest = harvest_of(s.now());
    EXPECT_TRUE(harvest.empty() || harvest.ends_with("\r\n")) << where << "a half line is left";
    EXPECT_TRUE(get(s.now(), "MSGNO.FIL") == get(start, "MSGNO.FIL")) << where;
    EXPECT_EQ(run_in_process(talviren_main, s.home()).status, 0) << where;
    std::set<std::string> have;
    for (const std::string& line : lines_of(harvest_of(s.now()))) {
      EXPECT_TRUE(harvested.count(line)) << where << "LOOKUP.IN holds " << visible(line);
      have.insert(line);
    }
    EXPECT_EQ(have.size(), harvested.size()) << where << "not every station harvested";
  }
}

// --- the order of the syncs in fault-free runs ---

// Position of the first call of `op` on `name` in the log; -1 when there is none.
long find_call(const std::vector<fs_call>& log, fs_operation op, const std::string& name) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].op == op && log[i].name == name) return static_cast<long>(i);
  return -1;
}

long find_last_call(const std::vector<fs_call>& log, fs_operation op, const std::string& name) {
  for (size_t i = log.size(); i-- > 0;)
    if (log[i].op == op && log[i].name == name) return static_cast<long>(i);
  return -1;
}

TEST(fault_free_runs, UpdaterSyncsBeforeItRenamesOrRemoves) {
  struct order_case {
    const char* fixture;
    files start;
    bool keeps_unread_lines;
  };
  const order_case cases[] = {{"small harvest", small_update_station(), false},
                              {"full intake", full_intake_station(), true}};
  quiet_stderr quiet;
  for (const auto& c : cases) {
    walk_station s(c.start);
    counted_run run = run_counted(morskale_main, s.home());
    ASSERT_EQ(run.result.status, 0) << c.fixture;
    const std::vector<fs_call>& log = run.log;
    const long sync_new = find_call(log, op_sync, "HLOOKUP.NEW");
    const long sync_log = find_call(log, op_sync, "NEWADR.IN");
    const long backup = find_call(log, op_link, "HLOOKUP.BB HLOOKUP.OLD");
    const long in_place = find_call(log, op_rename, "HLOOKUP.NEW HLOOKUP.BB");
    const long sync_dir = find_call(log, op_sync, ".");
    ASSERT_GE(sync_new, 0) << c.fixture;
    ASSERT_GE(backup, 0) << c.fixture;
    ASSERT_GE(in_place, 0) << c.fixture;
    EXPECT_LT(sync_new, backup) << c.fixture << ": HLOOKUP.NEW synced before the backup link";
    EXPECT_LT(backup, in_place) << c.fixture << ": the backup made before the replace";
    EXPECT_LT(find_last_call(log, op_write, "HLOOKUP.NEW"), sync_new)
        << c.fixture << ": HLOOKUP.NEW written after its sync";
    EXPECT_GE(sync_log, 0) << c.fixture;
    EXPECT_LT(sync_log, backup) << c.fixture << ": NEWADR.IN synced before the renames";
    EXPECT_GT(sync_dir, in_place) << c.fixture << ": the directory synced after the renames";
    if (c.keeps_unread_lines) {
      const long sync_tmp = find_call(log, op_sync, "LOOKUP.TMP");
      const long open_new = find_call(log, op_open, "HLOOKUP.NEW");
      const long replace = find_call(log, op_rename, "LOOKUP.TMP LOOKUP.IN");
      ASSERT_GE(sync_tmp, 0) << c.fixture;
      EXPECT_LT(sync_tmp, open_new) << c.fixture << ": LOOKUP.TMP synced before the merge";
      EXPECT_GT(replace, sync_dir) << c.fixture << ": LOOKUP.TMP replaces LOOKUP.IN after the sync";
      EXPECT_EQ(find_call(log, op_unlink, "LOOKUP.IN"), -1) << c.fixture;
    } else {
      const long remove = find_call(log, op_unlink, "LOOKUP.IN");
      EXPECT_GT(remove, sync_dir) << c.fixture << ": LOOKUP.IN removed after the sync";
    }
  }
}

TEST(fault_free_runs, HarvesterSyncsTheHarvestBeforeTheCounter) {
  quiet_stderr quiet;
  for (const files& start : {stored_number_station(), first_run_station()}) {
    walk_station s(start);
    counted_run run = run_counted(talviren_main, s.home());
    ASSERT_EQ(run.result.status, 0);
    const long sync = find_call(run.log, op_sync, "LOOKUP.IN");
    // The new number is written under a temporary name, synced, then put in MSGNO.FIL's place.
    const long counter_open = find_call(run.log, op_open, "MSGNO.TMP");
    const long counter_sync = find_call(run.log, op_sync, "MSGNO.TMP");
    const long counter_replace = find_call(run.log, op_rename, "MSGNO.TMP MSGNO.FIL");
    ASSERT_GE(sync, 0) << get(start, "MSGNO.FIL").value_or("first run");
    EXPECT_LT(sync, counter_open) << get(start, "MSGNO.FIL").value_or("first run");
    EXPECT_LT(counter_sync, counter_replace) << get(start, "MSGNO.FIL").value_or("first run");
    EXPECT_LT(find_last_call(run.log, op_write, "MSGNO.TMP"), counter_sync);
    EXPECT_LT(find_last_call(run.log, op_write, "LOOKUP.IN"), sync)
        << get(start, "MSGNO.FIL").value_or("first run");
  }
}

}  // namespace
