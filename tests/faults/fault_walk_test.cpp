// Fault injection over whole runs: every call of every file operation of a run is made to fail
// in turn, each on a fresh copy of a small station, in these kinds:
// - once: the call fails with ENOSPC, EIO, EACCES or EMFILE;
// - from then on: the call and every later call of that operation fail with ENOSPC or EIO, as
//   on a disk that is full or broken for good;
// - short write: the write stores half its bytes and says so, as a disk that fills up;
// - crash: the process ends at the call, as a kill -9 does; what it wrote stays in the
//   system's cache;
// - power cut: the process ends at the call, and the disk then shows only what the run had
//   brought to it (below);
// - SIGTERM: the process is sent SIGTERM at the call (a service stopped, a Ctrl-C), and the call
//   is made as usual; the run stops at its next safe point, or finishes when the signal came
//   after its last one.
// Afterwards no harvested line and no lookup record may be lost, no file may be left half
// written, a failure must end with the error report and status 1, a run that ended by itself
// leaves none of the files it made and did not put in place, and one run without faults must
// bring the station to where a fault-free run brings it. A run stopped by the signal leaves the
// station as it found it (the harvest aside, which may have grown by whole lines) or as a
// fault-free run leaves it, the log included byte for byte.
//
// The power cut. A forked child runs the program with the seam recording, for every file, what
// was written or cut since its last sync, and for the message directory, the creations,
// renames, deletions and second names since its last sync (power_cut.h). At the planned call,
// before it is made, the child works out the states a disk that lost power may show and hands
// them to the test, which puts each on a fresh station and makes the checks and the clean
// rerun on it. Reconstructing from the record is sound because the cut changes nothing before
// it: the child's cache is exactly what the run had done, and the record says which of it was
// durable. The states, each with what was lost:
// - all unsynced changes lost: every file as of its last sync, the directory as of its last
//   sync (a file the run created and never synced is empty; one whose creation was never
//   synced is not there);
// - only the directory's changes lost; only the files' unsynced data lost;
// - only one file's unsynced data lost;
// - of the directory's unsynced changes, those up to one of them kept (a disk that keeps them
//   in order), or only one of them and the earlier ones on the same names (a disk that writes
//   the entries of unrelated names in any order).
// Unsynced data is taken as lost whole, never in part: the file as of its last sync. A cut
// after the last call (the run over, the power lost before the system wrote anything back) is
// walked too. The states the cache and the disk hold after a call that changes no file (a read,
// seek, close, listing, switch, writeback hint or lock) are those after the call before it, so
// a crash or a power cut right after such a call is not walked again; a power-cut state met
// before is not checked again, and a state met before is not rerun again (the checks and the
// rerun depend on the state alone).
// Each sync the programs make is shown to be needed: with that one sync made a no-op, some
// power cut must then break a check.
//
// A harvest or a log that a run creates has its name made durable (a sync of the directory)
// before the counter moves on, or before the rotation: without it, a power cut on a disk that
// writes the entries of unrelated names in any order could keep the new MSGNO.FIL or the new
// "HLOOKUP.BB" and lose "LOOKUP.IN" or "NEWADR.IN" with all it held.
//
// The updater walk includes a lookup file that passes the channels' output block a few times, so
// that the new one is written out in several blocks before its sync. Only its writes and its
// syncs are walked there, and of the kinds that differ only in the error number the first
// (ENOSPC, ENOSPC from then on); the small fixtures walk every call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "fault_seam.h"
#include "file_system.h"
#include "heard_file.h"
#include "morskale.h"
#include "power_cut.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

// --- what a walk finds ---

// The failed checks of a walk, one text each; a walk that finds nothing leaves it empty.
struct findings {
  // Streams the text of one check: kept when the check failed, dropped when it held.
  struct note {
    std::vector<std::string>* sink;
    std::ostringstream text;
    ~note() {
      if (sink) sink->push_back(text.str());
    }
    template <typename T>
    note& operator<<(const T& v) {
      if (sink) text << v;
      return *this;
    }
  };
  note expect(bool holds) { return note{holds ? nullptr : &texts, {}}; }
  std::vector<std::string> texts;
};

// Fails the test with every finding.
void report(const findings& f) {
  for (const std::string& t : f.texts) ADD_FAILURE() << t;
}

// --- the fault kinds and the run under a fault ---

enum fault_way {
  fails_once,
  fails_from_then_on,
  cuts_write_short,
  ends_process,
  cuts_power,
  sends_signal
};

struct fault_kind {
  const char* name;
  int error;
  fault_way way;
};

const fault_kind kFaultKinds[] = {
    {"ENOSPC", ENOSPC, fails_once},
    {"EIO", EIO, fails_once},
    {"EACCES", EACCES, fails_once},
    {"EMFILE", EMFILE, fails_once},
    {"ENOSPC from then on", ENOSPC, fails_from_then_on},
    {"EIO from then on", EIO, fails_from_then_on},
    {"short write", 0, cuts_write_short},
    {"crash", 0, ends_process},
    {"power cut", 0, cuts_power},
    {"SIGTERM", SIGTERM, sends_signal},
};

// Whether the kind applies to calls of `op` (a short count exists for writes only).
bool applies(const fault_kind& kind, int op) {
  return kind.way != cuts_write_short || op == op_write;
}

fault_plan plan_of(const fault_kind& kind, fs_operation op, long nth) {
  const bool signal = kind.way == sends_signal;
  fault_plan plan{op, nth, signal ? 0 : kind.error, kind.way == ends_process};
  plan.persistent = kind.way == fails_from_then_on;
  plan.short_write = kind.way == cuts_write_short;
  plan.signal = signal ? kind.error : 0;
  return plan;
}

using entry_point = int (*)(int, const char* const*);

struct faulted_run {
  bool crashed = false;           // the process ended at the planned call
  bool fault_met = false;         // the planned call was reached
  int status = 0;                 // exit status when the run ended by itself
  std::string out;                // standard output (the error report), in-process runs only
  std::string err;                // standard error, in-process runs only
  bool signal_unwatched = false;  // a planned signal found no handler of the program
};

int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Runs `entry` on the station whose home is `home` with the fault `plan`. An error fault runs
// in this process; a crash runs in a forked child, which ends with kCrashStatus at the call.
faulted_run run_with_fault(entry_point entry, const std::string& home, const fault_plan& plan) {
  faulted_run result;
  if (!plan.crash) {
    real_file_system_on_exit restore;
    install_fault_seam(plan);
    process_result r = run_in_process(entry, home);
    result.fault_met = fault_met();
    result.signal_unwatched = signal_unwatched();
    remove_fault_seam();
    result.status = r.status;
    result.out = r.out;
    result.err = r.err;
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
  result.status = status_of(status);
  result.crashed = result.status == kCrashStatus;
  result.fault_met = result.crashed;
  return result;
}

// Where a power-cut child hands its states over, and the directory whose states it gives.
std::string g_cut_report;
std::string g_cut_directory;

[[noreturn]] void hand_over_power_cut() {
  save_power_cut(g_cut_report, power_cut_now(g_cut_directory));
  _exit(kCrashStatus);
}

// Runs `entry` in a forked child on the station whose home is `home`, with the seam recording
// what is not yet on the disk, and cuts the power at the planned call, or after the run when the
// plan names none. Returns what the disk may show in the message directory.
power_cut run_to_power_cut(entry_point entry, const std::string& home, fault_plan plan,
                           const std::string& report) {
  g_cut_report = report;
  g_cut_directory = home + "/msgs";
  plan.power_cut = hand_over_power_cut;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    install_fault_seam(plan);
    run_in_process(entry, home);
    hand_over_power_cut();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  power_cut cut = load_power_cut(report);
  std::remove(report.c_str());
  if (status_of(status) != kCrashStatus)
    cut.out_of_step = "the child ended with status " + std::to_string(status_of(status));
  return cut;
}

// A fault-free run with the counting seam in place: its call log and calls per operation.
struct counted_run {
  process_result result;
  std::vector<fs_call> log;
  long calls[op_count_of_operations] = {};
};

// `link_error`: every link fails with it (fault_plan).
counted_run run_counted(entry_point entry, const std::string& home, int link_error = 0) {
  counted_run c;
  real_file_system_on_exit restore;
  install_fault_seam({.link_error = link_error});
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

using files = file_map;

// The regular files of `dir`, read in one piece each (the walk reads many megabytes).
files snapshot(const std::string& dir) {
  files f;
  for (const std::string& name : list_dir(dir)) {
    const std::string path = dir + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) continue;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      std::string bytes(static_cast<size_t>(st.st_size), '\0');
      size_t got = 0;
      for (long n;
           got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<size_t>(n);
      bytes.resize(got);
      f[name] = std::move(bytes);
    }
    close(fd);
  }
  return f;
}

// The bytes of one file of a state, without a copy; valid while the state is.
std::optional<std::string_view> get(const files& f, const std::string& name) {
  auto it = f.find(name);
  if (it == f.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Bytes for a message; a long file by its ends and its length.
std::string shown(const std::optional<std::string_view>& bytes) {
  if (!bytes) return "<missing>";
  const std::string b(*bytes);
  if (b.size() <= 400) return visible(b);
  return visible(b.substr(0, 150)) + " ... (" + std::to_string(b.size()) + " bytes) ... " +
         visible(b.substr(b.size() - 150));
}

struct walk_station : station {
  explicit walk_station(const files& content) {
    for (const auto& [name, bytes] : content) write_file(msg(name), bytes);
  }
  files now() const { return snapshot(msgs()); }
};

// A number that tells states apart, for states met before.
uint64_t fingerprint(const files& f) {
  const std::hash<std::string> hash;
  uint64_t h = 14695981039346656037ull;
  for (const auto& [name, bytes] : f) {
    h = (h ^ hash(name)) * 1099511628211ull;
    h = (h ^ hash(bytes) ^ bytes.size()) * 1099511628211ull;
  }
  return h;
}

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

// --- the walk over one program's run ---

// Whether a call of `op` may change a file or a directory entry, or what of them is synced.
bool changes_files(int op) {
  switch (op) {
    case op_open:  // may create the file
    case op_write:
    case op_truncate:
    case op_sync:
    case op_rename:
    case op_unlink:
    case op_link:
    case op_set_mode:
    case op_set_owner:
      return true;
    default:  // read, seek, close, chdir, list, writeback, lock, a look at a file
      return false;
  }
}

// How a faulted run ended, for the checks.
struct ending {
  bool by_itself = true;    // false: it crashed or lost power at the fault
  int status = 0;           // exit status, when it ended by itself
  std::string out;          // its standard output, when it ended by itself
  std::string err;          // its standard error, when it ended by itself
  bool signalled = false;   // the fault was a signal
  bool persistent = false;  // the faulted operation failed from then on
};

// Whether a deletion of `name` failed under the fault: then a file the run meant to delete may
// stay.
bool deletion_refused(const ending& e, fs_operation op, const std::string& call,
                      const std::string& name) {
  return op == op_unlink && (e.persistent || call == name);
}

// The checks on the state a fault left in station `s`; `op` and `call` name the faulted call
// (op_count_of_operations for a cut after the run).
using state_check =
    std::function<void(walk_station& s, const ending& e, fs_operation op, const std::string& call,
                       const std::string& where, findings& f)>;

struct walk_options {
  std::string skip_sync;        // a sync the runs lack ("" none)
  long skip_sync_nth = 0;       // only the nth sync of that name (0 every one)
  bool power_cut_only = false;  // walk the power cut only
  bool stop_at_first_finding = false;
  bool one_kind_of_each_way = false;  // the first kind of each way only
  // The calls walked, as (operation, nth); every call when empty.
  std::set<std::pair<int, long>> calls;
  // The runs' file system makes no second names: every link fails with this error (0: it does).
  int link_error = 0;
};

struct program_walk {
  const char* fixture;
  entry_point entry;
  files start;
  counted_run counted;  // the fault-free run
};

// Walks every fault kind over the calls of `w`'s run that `o` chooses, and a power cut after
// the run; `check` judges every state left.
void walk_program(const program_walk& w, const walk_options& o, const state_check& check,
                  findings& f) {
  temp_dir hand_over;
  std::set<uint64_t> cut_states_seen;
  // The calls that come right after a call that changes no file: a crash or a power cut there
  // leaves what one at the call before leaves, so a walk over every call does not walk it again.
  const bool every_call = o.calls.empty();
  std::set<std::pair<int, long>> after_a_quiet_call;
  {
    long seen[op_count_of_operations] = {};
    bool quiet = false;
    for (const fs_call& c : w.counted.log) {
      ++seen[c.op];
      if (quiet) after_a_quiet_call.insert({c.op, seen[c.op]});
      quiet = !changes_files(c.op);
    }
    if (quiet) after_a_quiet_call.insert({op_count_of_operations, 0});
  }
  const std::string report = hand_over / "power-cut";
  auto walk_power_cut = [&](fs_operation op, long nth, const std::string& call,
                            const std::string& where) {
    walk_station s(w.start);
    fault_plan plan{op, nth};
    plan.skip_sync = o.skip_sync;
    plan.skip_sync_nth = o.skip_sync_nth;
    plan.link_error = o.link_error;
    const power_cut cut = run_to_power_cut(w.entry, s.home(), plan, report);
    f.expect(cut.out_of_step.empty()) << where << "the record of the disk: " << cut.out_of_step;
    for (const cut_state& state : cut.states) {
      if (!cut_states_seen.insert(fingerprint(state.files)).second) continue;
      walk_station after_cut(state.files);
      check(after_cut, ending{false, 0, "", "", false, false}, op, call, where + state.how + ": ",
            f);
      if (o.stop_at_first_finding && !f.texts.empty()) return;
    }
  };

  for (int op = 0; op < op_count_of_operations; ++op) {
    for (long nth = 1; nth <= w.counted.calls[op]; ++nth) {
      if (!every_call && !o.calls.count({op, nth})) continue;
      const std::string call = nth_call_name(w.counted.log, fs_operation(op), nth);
      for (const fault_kind& kind : kFaultKinds) {
        if (!applies(kind, op) || (o.power_cut_only && kind.way != cuts_power)) continue;
        if (o.one_kind_of_each_way && &kind != &kFaultKinds[0] && (&kind)[-1].way == kind.way)
          continue;
        if ((kind.way == ends_process || kind.way == cuts_power) && every_call &&
            after_a_quiet_call.count({op, nth}))
          continue;
        const std::string where = std::string(w.fixture) + ": " + operation_name(fs_operation(op)) +
                                  " call " + std::to_string(nth) + " (" + call + ") " + kind.name +
                                  ": ";
        if (kind.way == cuts_power) {
          walk_power_cut(fs_operation(op), nth, call, where);
        } else {
          walk_station s(w.start);
          fault_plan plan = plan_of(kind, fs_operation(op), nth);
          plan.link_error = o.link_error;
          faulted_run r = run_with_fault(w.entry, s.home(), plan);
          f.expect(!r.signal_unwatched) << where << "the program had no handler for the signal";
          f.expect(r.fault_met || r.signal_unwatched)
              << where << "the call was never reached (status " << r.status << ")";
          const ending e{!r.crashed,
                         r.status,
                         r.out,
                         r.err,
                         kind.way == sends_signal,
                         kind.way == fails_from_then_on};
          check(s, e, fs_operation(op), call, where, f);
        }
        if (o.stop_at_first_finding && !f.texts.empty()) return;
      }
    }
  }
  if (!every_call || !after_a_quiet_call.count({op_count_of_operations, 0}))
    walk_power_cut(op_count_of_operations, 0, "", std::string(w.fixture) + ": after the run: ");
}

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

// The small harvest on a station that keeps a heard file: its entries for the lookup file's
// calls, one of them marked "keep".
files heard_update_station() {
  files f = small_update_station();
  std::string heard;
  bool first = true;
  for (const std::string& line : lookup_records()) {
    heard += heard_call_of(line) + " 2025-03-01 2026-06-30" + (first ? " keep" : "") + "\r\n";
    first = false;
  }
  f["HEARD.DAT"] = heard;
  return f;
}

// The small harvest on a station without a log yet: the run creates "NEWADR.IN".
files new_log_update_station() {
  files f = small_update_station();
  f.erase("NEWADR.IN");
  return f;
}

// More than 500 usable lines: the lines after the 500th record wait in LOOKUP.TMP, then in
// LOOKUP.IN. A LOOKUP.TMP left by an earlier crash is there too; no backup yet.
files full_intake_station() {
  const std::string foreign = "R:240415/1200Z 5@:QA1XYZ.NRW.DEU.EU";
  std::vector<std::string> harvest;
  for (int n = 0; n < 540; ++n) {
    std::string call = std::string("QY") + char('0' + n % 10) + char('A' + n / 260) +
                       char('A' + n / 10 % 26) + 'Z';
    if (n % 2)
      harvest.push_back(route_line(call, std::string(kAddresses[n % 5]) + " [Town]"));
    else
      harvest.push_back(rec(call, kAddresses[n % 5]));
    if (n % 50 == 7) harvest.push_back(foreign);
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

// Some 10,000 lookup records (about 300 KiB, more than four output blocks), sorted by characters
// 3 to 6, and a harvest that adds and changes records near the start, in the middle and at the
// end: the new lookup file is written out in several blocks, each ending at a line end.
files large_lookup_station() {
  const std::string letters = "ACEGMNQTWZ";
  std::string lookup;
  long n = 0;
  for (int d = 0; d <= 9; ++d)
    for (char a : letters)
      for (char b : letters)
        for (char c : letters)
          lookup +=
              rec(std::string(" Q") + char('0' + d) + a + b + c, kAddresses[n++ % 5]) + "\r\n";
  return {
      {"HLOOKUP.BB", lookup},
      {"LOOKUP.IN", crlf({
                        route_line("QX0ABC", ".#SOCAL.CA.USA.NA [Anytown]"),  // new
                        route_line("Q0AAC", ".WA.USA.NA"),                    // changed
                        route_line("Q2MMM", ".OR.USA.NA"),                    // changed
                        route_line("Q5ZZZ", kAddresses[0]),                   // equal or changed
                        rec(" Q5NNN", ".NV.USA.NA"),                          // changed
                        route_line("QX9ZZZ", ".NV.USA.NA"),  // new, after the last record
                    })},
  };
}

// The calls of a long run that its walk takes: every write and every sync.
std::set<std::pair<int, long>> writes_and_syncs(const counted_run& run) {
  std::set<std::pair<int, long>> calls;
  for (int op : {op_write, op_sync})
    for (long nth = 1; nth <= run.calls[op]; ++nth) calls.insert({op, nth});
  return calls;
}

// --- what every walk checks ---

// A run that ended by itself leaves none of the files it made and did not put in place: each of
// `made` is gone or as the run found it (a crash's, which the next run deletes), and no name is
// there that neither the station before the run nor after a fault-free run holds (a copy under a
// name of its own). Only a failed deletion of that very file excuses one.
void check_no_leftovers(const files& start, const files& after, const files& now,
                        const std::vector<std::string>& made, const ending& e, fs_operation op,
                        const std::string& call, const std::string& where, findings& f) {
  if (!e.by_itself) return;
  for (const std::string& name : made) {
    const auto left = get(now, name);
    f.expect(!left || left == get(start, name) || deletion_refused(e, op, call, name))
        << where << "leftover: the failed run left its " << name << " " << shown(left);
  }
  for (const auto& [name, bytes] : now)
    f.expect(start.count(name) || after.count(name) || deletion_refused(e, op, call, name))
        << where << "leftover: " << name << " is there, which no fault-free run leaves";
}

// Whether `now` holds what `want` holds in every file but those of `except`.
bool same_files_but(const files& now, const files& want, const std::set<std::string>& except) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : now) names.insert(name);
  for (const auto& [name, bytes] : want) names.insert(name);
  for (const std::string& name : names)
    if (!except.count(name) && get(now, name) != get(want, name)) return false;
  return true;
}

// The words standard error must hold after a run that the signal stopped, or that finished with
// the signal come after its last safe point.
bool says_stopped(const ending& e, const char* executable) {
  return e.err.find(std::string(executable) + ": interrupted by SIGTERM\n") != std::string::npos;
}
bool says_finished(const ending& e, const char* executable) {
  return e.err.find(std::string(executable) + ": interrupted by SIGTERM after") !=
         std::string::npos;
}

// --- the updater's walk ---

struct update_reference {
  files start;
  files after;       // after one fault-free run
  files after_next;  // after a second one, which takes up the lines the first kept
  counted_run counted;
};

update_reference update_reference_of(const files& start, int link_error = 0) {
  update_reference ref;
  ref.start = start;
  walk_station s(start);
  ref.counted = run_counted(morskale_main, s.home(), link_error);
  ref.after = s.now();
  run_in_process(morskale_main, s.home());
  ref.after_next = s.now();
  return ref;
}

// The harvest lines a state holds, a missing file and an empty one alike.
std::string_view harvest_of(const files& f) {
  return get(f, "LOOKUP.IN").value_or("");
}

// New-address log lines appended since `before`.
std::vector<std::string> logged_since(const files& before, const files& now) {
  const std::string a(get(before, "NEWADR.IN").value_or("")), b(get(now, "NEWADR.IN").value_or(""));
  if (!b.starts_with(a)) return {"<the log lost its old content>"};
  return lines_of(b.substr(a.size()));
}

// Check 4's part for the log: every record the fault-free run logged is there once or twice;
// any other line is one that the fault-free second run logs.
void check_log_after_recovery(const update_reference& ref, const files& now,
                              const std::string& where, findings& f) {
  const std::string old_log(get(ref.start, "NEWADR.IN").value_or(""));
  const std::string log(get(now, "NEWADR.IN").value_or(""));
  f.expect(log.starts_with(old_log)) << where << "check 4: NEWADR.IN lost its old content";
  if (!log.starts_with(old_log)) return;
  std::map<std::string, int> count;
  for (const std::string& line : lines_of(log.substr(old_log.size()))) ++count[line];
  std::vector<std::string> first = logged_since(ref.start, ref.after);
  std::vector<std::string> second = logged_since(ref.after, ref.after_next);
  std::set<std::string> first_set(first.begin(), first.end());
  std::set<std::string> second_set(second.begin(), second.end());
  for (const std::string& line : first)
    f.expect(count[line] == 1 || count[line] == 2)
        << where << "check 4: NEWADR.IN holds " << count[line] << " times " << visible(line);
  for (const auto& [line, n] : count)
    f.expect(first_set.count(line) || second_set.count(line))
        << where << "check 4: NEWADR.IN holds a record no fault-free run logs: " << visible(line);
}

// Whether `heard` is a heard file in step with the lookup file `bb`: an entry of the form for each
// of its lines with a call, in its order.
bool heard_file_in_step(std::optional<std::string_view> heard, std::optional<std::string_view> bb) {
  if (!heard || !bb) return false;
  std::vector<std::string> calls;
  for (const std::string& line : lines_of(std::string(*bb)))
    if (const std::string call = heard_call_of(line); !call.empty()) calls.push_back(call);
  const std::vector<std::string> entries = lines_of(std::string(*heard));
  if (entries.size() != calls.size()) return false;
  heard_entry entry;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!read_heard_line(entries[i], entry) || entry.call != calls[i]) return false;
  return true;
}

// The heard file follows the lookup file: the one the run started with (a run behind), or one
// in step with HLOOKUP.BB as it stands.
void check_heard_file(const files& start, const files& now, const std::string& where,
                      const char* check, findings& f) {
  const auto heard = get(now, "HEARD.DAT");
  f.expect(heard == get(start, "HEARD.DAT") || heard_file_in_step(heard, get(now, "HLOOKUP.BB")))
      << where << check << ": HEARD.DAT is neither the old one nor in step with HLOOKUP.BB "
      << shown(heard);
}

// A fault in the heard file's step, after the lookup file is in place: the run ends well,
// saying that the heard file stays as it was (or, for one it could not read, is started anew).
bool heard_step_failed(const files& start, const ending& e, bool complete) {
  if (e.status != 0 || !complete) return false;
  return e.err.find("morskale: HEARD.DAT left as it was: ") != std::string::npos ||
         (get(start, "HEARD.DAT") &&
          e.err.find("; the heard file is started anew") != std::string::npos);
}

struct update_walk {
  update_reference ref;
  std::optional<std::string> original;  // HLOOKUP.BB before the run
  std::optional<std::string> result;    // and after it
  std::set<uint64_t> rerun;             // the states check 4 has run on
};

void check_update_state(update_walk& w, walk_station& s, const ending& e, fs_operation op,
                        const std::string& call, const std::string& where, findings& f) {
  const update_reference& ref = w.ref;
  const files& start = ref.start;
  const files now = s.now();
  const auto bb = get(now, "HLOOKUP.BB");
  const auto old = get(now, "HLOOKUP.OLD");

  // 1. The lookup data the run started with is on disk, unchanged.
  f.expect(bb == w.original || old == w.original)
      << where << "check 1: the original lookup file is gone; HLOOKUP.BB " << shown(bb)
      << " HLOOKUP.OLD " << shown(old);

  // 1b. The backup is the one of the run before or the lookup file the run started with, whole;
  // missing only where the station had none.
  f.expect(old == get(start, "HLOOKUP.OLD") || old == w.original)
      << where << "check 1: HLOOKUP.OLD is neither the old backup nor the old lookup file "
      << shown(old);

  // 2. Old or new, never half; the harvest kept unless the new lookup file is in place.
  const bool untouched = get(now, "LOOKUP.IN") == get(start, "LOOKUP.IN");
  const bool complete = bb == w.result && harvest_of(now) == harvest_of(ref.after);
  f.expect(bool(bb)) << where << "check 2: HLOOKUP.BB is missing; HLOOKUP.OLD " << shown(old)
                     << " HLOOKUP.NEW " << shown(get(now, "HLOOKUP.NEW"));
  f.expect(!bb || bb == w.original || bb == w.result)
      << where << "check 2: HLOOKUP.BB is neither the old file nor the new " << shown(bb);
  f.expect(untouched || complete) << where
                                  << "check 2: neither the old state nor the new; HLOOKUP.BB "
                                  << shown(bb) << " LOOKUP.IN " << shown(get(now, "LOOKUP.IN"));
  std::vector<std::string> logged = logged_since(start, now);
  std::vector<std::string> may_log = logged_since(start, ref.after);
  std::set<std::string> may(may_log.begin(), may_log.end());
  for (const std::string& line : logged)
    f.expect(may.count(line)) << where << "check 2: NEWADR.IN holds " << visible(line);

  // 3. A failure ends with the report and status 1.
  if (e.by_itself && !e.signalled) {
    // A failed switch goes unnoticed, as a batch CD's would; a failed DEL LOOKUP.IN after
    // the rotation leaves a harvest that the next run merges again without change; a refused
    // writeback hint changes nothing.
    const bool excused =
        op == op_chdir || op == op_writeback || (op == op_unlink && call == "LOOKUP.IN");
    const bool reported = e.status == 1 && has_report(e.out, "MORSKALE");
    f.expect(reported || (excused && e.status == 0) || heard_step_failed(start, e, complete))
        << where << "check 3: status " << e.status << ", output " << visible(e.out);
  }
  // A signal stops the run as a failure does, leaving the station as it was (a crash's
  // LOOKUP.TMP may be gone) and the log byte for byte; or the run finishes, as a fault-free one.
  if (e.by_itself && e.signalled) {
    const bool stopped = e.status == 1 && has_report(e.out, "MORSKALE") &&
                         says_stopped(e, "morskale") && same_files_but(now, start, {"LOOKUP.TMP"});
    const bool finished =
        e.status == 0 && says_finished(e, "morskale") && same_files_but(now, ref.after, {});
    f.expect(stopped || finished) << where << "signal: status " << e.status << ", output "
                                  << visible(e.out) << ", standard error " << visible(e.err)
                                  << ", HLOOKUP.BB " << shown(bb) << ", NEWADR.IN "
                                  << shown(get(now, "NEWADR.IN"));
  }
  check_no_leftovers(start, ref.after, now, {"HLOOKUP.NEW", "LOOKUP.TMP", "HEARD.NEW"}, e, op, call,
                     where, f);
  check_heard_file(start, now, where, "check 2", f);

  // 4. One run without faults finishes the job. (A state met before was rerun then: the rerun
  // depends on the state alone.)
  if (!w.rerun.insert(fingerprint(now)).second) return;
  const files& want = untouched ? ref.after : ref.after_next;
  process_result next = run_in_process(morskale_main, s.home());
  f.expect(next.status == 0) << where << "check 4: " << visible(next.out);
  const files recovered = s.now();
  f.expect(get(recovered, "HLOOKUP.BB") == get(want, "HLOOKUP.BB"))
      << where << "check 4: HLOOKUP.BB after one more run is not the fault-free result";
  f.expect(harvest_of(recovered) == harvest_of(want))
      << where << "check 4: LOOKUP.IN after one more run " << shown(get(recovered, "LOOKUP.IN"))
      << ", not " << shown(get(want, "LOOKUP.IN"));
  check_log_after_recovery(ref, recovered, where, f);
  f.expect(heard_file_in_step(get(recovered, "HEARD.DAT"), get(recovered, "HLOOKUP.BB")))
      << where << "check 4: HEARD.DAT after one more run is not in step with HLOOKUP.BB "
      << shown(get(recovered, "HEARD.DAT"));
}

update_walk update_walk_of(const files& start, int link_error = 0) {
  update_walk w;
  w.ref = update_reference_of(start, link_error);
  w.original = get(start, "HLOOKUP.BB");
  w.result = get(w.ref.after, "HLOOKUP.BB");
  return w;
}

// Walks morskale's run on `start`; the findings of the checks go to `f`.
void walk_update(const char* fixture, update_walk& w, const walk_options& o, findings& f) {
  const program_walk run{fixture, morskale_main, w.ref.start, w.ref.counted};
  walk_program(
      run, o,
      [&w](walk_station& s, const ending& e, fs_operation op, const std::string& call,
           const std::string& where,
           findings& found) { check_update_state(w, s, e, op, call, where, found); },
      f);
}

void walk_update_fully(const char* fixture, const files& start, walk_options o = {}) {
  quiet_stderr quiet;
  update_walk w = update_walk_of(start, o.link_error);
  ASSERT_EQ(w.ref.counted.result.status, 0) << fixture << visible(w.ref.counted.result.out);
  ASSERT_TRUE(w.original && w.result) << fixture;
  ASSERT_NE(*w.original, *w.result) << fixture << ": the harvest changes nothing";
  findings f;
  walk_update(fixture, w, o, f);
  report(f);
}

TEST(update_faults, WalkSmallHarvestIntoALookupFileWithBackup) {
  walk_update_fully("small harvest", small_update_station());
}

// The heard file's step, after the lookup file is in place: a fault in any of its calls leaves
// the heard file a run behind and the run's status 0.
TEST(update_faults, WalkAStationThatKeepsAHeardFile) {
  walk_update_fully("heard file", heard_update_station());
}

// A lookup file with a line --check names at its end: the merge reads it once as far as there,
// then drops what it wrote (the new lookup file made again, the heard file's renewal started
// again) and merges in two readings from the top. Its writes and syncs are walked, each new file
// written twice: a fault in any of them is one like any other. (A failed close of a file dropped
// there is passed over as abandon_channel passes it over, and a failed first open of the heard
// file is got over by the renewal's start again: those the walk would take for faults passed
// over in silence.)
TEST(update_faults, WalkTheWritesOfAMergeThatStartsAgainInTwoReadings) {
  quiet_stderr quiet;
  files start = heard_update_station();
  start["HLOOKUP.BB"] += "\r\n";
  // The lookup file is opened once for the one reading and again for the second of the two;
  // the new lookup file is made again. Without the line, each is opened once.
  for (const bool in_order : {true, false}) {
    files f = heard_update_station();
    if (!in_order) f = start;
    walk_station s(f);
    const counted_run run = run_counted(morskale_main, s.home());
    ASSERT_EQ(run.result.status, 0) << visible(run.result.out);
    long lookup_opens = 0, new_file_opens = 0;
    for (const fs_call& c : run.log) {
      lookup_opens += c.op == op_open && c.name == "HLOOKUP.BB";
      new_file_opens += c.op == op_open && c.name == "HLOOKUP.NEW";
    }
    EXPECT_EQ(new_file_opens, in_order ? 1 : 2) << in_order;
    EXPECT_EQ(lookup_opens, in_order ? 2 : 3) << in_order;  // one look first whether it is empty
  }
  walk_station s(start);
  const counted_run run = run_counted(morskale_main, s.home());
  walk_options o;
  o.calls = writes_and_syncs(run);
  walk_update_fully("merge started again", start, o);
}

TEST(update_faults, WalkFullIntakeKeepsTheUnreadLines) {
  walk_update_fully("full intake", full_intake_station());
}

// Where no second name can be made (a FAT stick, or Linux's fs.protected_hardlinks with a lookup
// file of another owner): the backup is a copy, on the disk with its name before the new file
// takes the old one's place, so no state is without "HLOOKUP.BB" here either.
TEST(update_faults, WalkWithoutSecondNamesTheBackupIsACopy) {
  walk_options o;
  o.link_error = EPERM;
  walk_update_fully("small harvest, no second names", small_update_station(), o);
}

TEST(update_faults, WalkTheWriteOutsOfALargeLookupFile) {
  quiet_stderr quiet;
  const files start = large_lookup_station();
  walk_station s(start);
  const counted_run run = run_counted(morskale_main, s.home());
  ASSERT_EQ(run.result.status, 0) << visible(run.result.out);
  long new_file_writes = 0;
  for (const fs_call& c : run.log) new_file_writes += c.op == op_write && c.name == "HLOOKUP.NEW";
  ASSERT_GE(new_file_writes, 4) << "the new lookup file passes the output block";
  walk_options o;
  o.calls = writes_and_syncs(run);
  o.one_kind_of_each_way = true;
  walk_update_fully("large lookup file", start, o);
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
  EXPECT_EQ(visible(std::string(harvest_of(s.now()))), visible(std::string(harvest_of(start))));
  EXPECT_EQ(run_in_process(morskale_main, s.home()).status, 0);
  EXPECT_TRUE(get(s.now(), "HLOOKUP.BB") == get(ref.after, "HLOOKUP.BB"));
  EXPECT_FALSE(get(s.now(), "LOOKUP.IN"));
}

// A run that fails after its merge puts the log back as it found it. The log here ends in a
// Ctrl-Z, which the run's appending wrote over, so one cut cannot take the run's lines back: a
// kill, a failure or a power cut at any call from the failure on leaves the log as the failed run
// had written it or as the run found it, never a mix of the two (such as the old log's lines and
// the first byte of the run's).
TEST(update_faults, PuttingBackALogWhoseCtrlZWasWrittenOverLeavesTheOldLogOrTheNew) {
  quiet_stderr quiet;
  files start = small_update_station();
  start["NEWADR.IN"] = crlf({rec(" Q1AAX", ".NY.USA.NA")}) + "\x1a";
  start["NEWADR.TMP"] = "left by a crash";
  const update_reference ref = update_reference_of(start);
  const auto written = get(ref.after, "NEWADR.IN");  // the log as the merge leaves it
  ASSERT_TRUE(written && written->starts_with(crlf({rec(" Q1AAX", ".NY.USA.NA")})) &&
              written->find('\x1a') == std::string::npos)
      << shown(written);
  // The run fails at its backup: every second name is refused with a disk error.
  walk_station s(start);
  const counted_run failing = run_counted(morskale_main, s.home(), EIO);
  ASSERT_EQ(failing.result.status, 1);
  ASSERT_TRUE(get(s.now(), "NEWADR.IN") == get(start, "NEWADR.IN"));
  walk_options o;
  o.link_error = EIO;
  long seen[op_count_of_operations] = {};
  bool failed = false;
  for (const fs_call& c : failing.log) {
    ++seen[c.op];
    failed |= c.op == op_link;
    if (failed) o.calls.insert({c.op, seen[c.op]});
  }
  const program_walk run{"a log ending in a Ctrl-Z", morskale_main, start, failing};
  findings f;
  walk_program(
      run, o,
      [&](walk_station& state, const ending&, fs_operation, const std::string&,
          const std::string& where, findings& found) {
        const files now = state.now();
        const auto log = get(now, "NEWADR.IN");
        found.expect(log == get(start, "NEWADR.IN") || log == written)
            << where << "NEWADR.IN is neither the old log nor the failed run's " << shown(log);
      },
      f);
  report(f);
}

// --- the sort's walk ---

int sort_main(int, const char* const*) {
  const char* const args[] = {"morskale", "--sort"};
  return morskale_main(2, args);
}

// The small station with its lookup file out of order: a stretch of it backwards, a call
// repeated at the end.
files unsorted_station() {
  files f = small_update_station();
  std::vector<std::string> lookup = lookup_records();
  std::reverse(lookup.begin() + 100, lookup.begin() + 200);
  lookup.push_back(rec(lookup_call(0, 5), ".OR.USA.NA"));
  f["HLOOKUP.BB"] = crlf(lookup);
  return f;
}

// Whatever a fault does to a sort, HLOOKUP.BB is the file before or the sorted one, whole, and
// HLOOKUP.OLD the file before once it is sorted; the harvest and the log are never touched; a
// failure says so with status 2; and one more sort ends where a fault-free one does.
TEST(sort_faults, WalkASortOfAFileOutOfOrder) {
  quiet_stderr quiet;
  const files start = unsorted_station();
  walk_station ref(start);
  const counted_run counted = run_counted(sort_main, ref.home());
  ASSERT_EQ(counted.result.status, 0) << counted.result.out;
  const files sorted = ref.now();
  const auto original = get(start, "HLOOKUP.BB");
  const auto result = get(sorted, "HLOOKUP.BB");
  ASSERT_NE(original, result);
  ASSERT_EQ(get(sorted, "HLOOKUP.OLD"), original);
  std::set<uint64_t> rerun;
  findings f;
  const program_walk walk{"sort", sort_main, start, counted};
  walk_program(
      walk, {},
      [&](walk_station& s, const ending& e, fs_operation, const std::string&,
          const std::string& where, findings& found) {
        const files now = s.now();
        const auto bb = get(now, "HLOOKUP.BB");
        const auto old = get(now, "HLOOKUP.OLD");
        found.expect(bb == original || bb == result)
            << where << "HLOOKUP.BB is neither the file before nor the sorted one " << shown(bb);
        found.expect(bb == original || old == original)
            << where << "sorted, but HLOOKUP.OLD is not the file before " << shown(old);
        found.expect(old == get(start, "HLOOKUP.OLD") || old == original)
            << where << "HLOOKUP.OLD is " << shown(old);
        for (const char* name : {"LOOKUP.IN", "NEWADR.IN"})
          found.expect(get(now, name) == get(start, name)) << where << name << " was changed";
        if (e.by_itself)
          found.expect(e.status == 2 || (e.status == 0 && bb == result))
              << where << "status " << e.status;
        if (!rerun.insert(fingerprint(now)).second) return;
        const process_result next = run_in_process(sort_main, s.home());
        const files after = s.now();
        found.expect(next.status == 0) << where << "one more sort: status " << next.status;
        found.expect(get(after, "HLOOKUP.BB") == result && get(after, "HLOOKUP.OLD") == original)
            << where << "one more sort does not end where a fault-free one does";
        found.expect(!get(after, "HLOOKUP.NEW")) << where << "one more sort leaves HLOOKUP.NEW";
      },
      f);
  report(f);
}

// --- the harvester's walk ---

struct harvest_walk {
  files start;
  files after;
  counted_run counted;
  std::string start_harvest, full_harvest, harvested;
  std::optional<std::string> old_counter, new_counter;
  // MSGNO.FIL after a second fault-free run: a run that held a message still being written
  // moves on past it the next time.
  std::optional<std::string> next_counter;
  std::set<uint64_t> rerun;  // the states check 4 has run on
};

void check_harvest_state(harvest_walk& w, walk_station& s, const ending& e, fs_operation op,
                         const std::string& call, const std::string& where, findings& f) {
  const files now = s.now();
  // 1. The harvest only grows, by whole lines, in the order of the fault-free run.
  const std::string harvest(harvest_of(now));
  f.expect(harvest.starts_with(w.start_harvest))
      << where << "check 1: LOOKUP.IN lost lines: " << visible(harvest);
  if (harvest.starts_with(w.start_harvest)) {
    const std::string grown = harvest.substr(w.start_harvest.size());
    f.expect(w.harvested.starts_with(grown) && (grown.empty() || grown.ends_with("\r\n")))
        << where
        << "check 1: LOOKUP.IN grew by other than whole harvested lines: " << visible(harvest);
  }

  // 2. The counter holds the old number or the new one; nothing only when there was none.
  const auto counter = get(now, "MSGNO.FIL");
  f.expect(counter == w.old_counter || counter == w.new_counter ||
           (!w.old_counter && (!counter || counter == "")))
      << where << "check 2: MSGNO.FIL " << shown(counter);

  // 3. A failure ends with the report and status 1.
  if (e.by_itself && !e.signalled) {
    const bool reported = e.status == 1 && has_report(e.out, "TALVIREN");
    f.expect(reported || ((op == op_chdir || op == op_writeback) && e.status == 0))
        << where << "check 3: status " << e.status << ", output " << visible(e.out);
  }
  // A signal stops the run before MSGNO.FIL moves, the harvest perhaps grown by whole lines
  // (check 1), or the run finishes as a fault-free one.
  if (e.by_itself && e.signalled) {
    const bool stopped = e.status == 1 && has_report(e.out, "TALVIREN") &&
                         says_stopped(e, "talviren") &&
                         (counter != w.new_counter || w.old_counter == w.new_counter);
    const bool finished =
        e.status == 0 && says_finished(e, "talviren") && same_files_but(now, w.after, {});
    f.expect(stopped || finished) << where << "signal: status " << e.status << ", output "
                                  << visible(e.out) << ", standard error " << visible(e.err)
                                  << ", MSGNO.FIL " << shown(counter);
  }
  check_no_leftovers(w.start, w.after, now, {"MSGNO.TMP"}, e, op, call, where, f);

  // 4. A run without faults harvests every station the fault-free run harvested. (A state met
  // before was rerun then: the rerun depends on the state alone.)
  if (!w.rerun.insert(fingerprint(now)).second) return;
  process_result next = run_in_process(talviren_main, s.home());
  f.expect(next.status == 0) << where << "check 4: " << visible(next.out);
  const files recovered = s.now();
  const std::string final_harvest(harvest_of(recovered));
  f.expect(final_harvest.starts_with(harvest)) << where << "check 4: LOOKUP.IN shrank";
  std::set<std::string> have, may_have;
  for (const std::string& line : lines_of(final_harvest)) have.insert(line);
  for (const std::string& line : lines_of(w.full_harvest)) may_have.insert(line);
  for (const std::string& line : lines_of(w.harvested))
    f.expect(have.count(line)) << where << "check 4: not harvested " << visible(line);
  for (const std::string& line : have)
    f.expect(may_have.count(line)) << where << "check 4: LOOKUP.IN holds " << visible(line);
  // From the new number on, the run is the second of a fault-free pair.
  const auto want_counter = counter == w.new_counter ? w.next_counter : w.new_counter;
  f.expect(get(recovered, "MSGNO.FIL") == want_counter)
      << where << "check 4: MSGNO.FIL " << shown(get(recovered, "MSGNO.FIL"));
}

harvest_walk harvest_walk_of(const files& start) {
  harvest_walk w;
  w.start = start;
  walk_station s(start);
  w.counted = run_counted(talviren_main, s.home());
  w.after = s.now();
  w.start_harvest = harvest_of(start);
  w.full_harvest = harvest_of(w.after);
  if (w.full_harvest.starts_with(w.start_harvest))
    w.harvested = w.full_harvest.substr(w.start_harvest.size());
  w.old_counter = get(start, "MSGNO.FIL");
  w.new_counter = get(w.after, "MSGNO.FIL");
  run_in_process(talviren_main, s.home());
  w.next_counter = get(s.now(), "MSGNO.FIL");
  return w;
}

void walk_harvest(const char* fixture, harvest_walk& w, const walk_options& o, findings& f) {
  const program_walk run{fixture, talviren_main, w.start, w.counted};
  walk_program(
      run, o,
      [&w](walk_station& s, const ending& e, fs_operation op, const std::string& call,
           const std::string& where,
           findings& found) { check_harvest_state(w, s, e, op, call, where, found); },
      f);
}

void walk_harvest_fully(const char* fixture, const files& start) {
  quiet_stderr quiet;
  harvest_walk w = harvest_walk_of(start);
  ASSERT_EQ(w.counted.result.status, 0) << fixture << visible(w.counted.result.out);
  ASSERT_TRUE(w.full_harvest.starts_with(w.start_harvest)) << fixture;
  ASSERT_FALSE(w.harvested.empty()) << fixture;
  findings f;
  walk_harvest(fixture, w, {}, f);
  report(f);
}

TEST(harvest_faults, WalkStoredNumberWithAGap) {
  walk_harvest_fully("stored number", stored_number_station());
}

TEST(harvest_faults, WalkFirstRunProbes) {
  walk_harvest_fully("first run", first_run_station());
}

// --- every sync is needed ---

// The names of the files (and "." for the directory) that a run syncs.
std::set<std::string> synced_names(const counted_run& run) {
  std::set<std::string> names;
  for (const fs_call& c : run.log)
    if (c.op == op_sync) names.insert(c.name);
  return names;
}

// With one sync of the programs made a no-op, some power cut must lose a harvested line or a
// lookup record, or leave a state the checks refuse: a row per sync the programs make.
TEST(power_cut, EverySyncTheProgramsMakeIsNeeded) {
  quiet_stderr quiet;
  struct needed_sync_case {
    const char* program;
    const char* fixture;
    files start;
    const char* synced;  // the file whose sync is dropped, "." the directory
    long nth = 0;        // only its nth sync is dropped; 0 every one
    int link_error = 0;  // the file system makes no second names (walk_options)
  };
  const needed_sync_case cases[] = {
      {"talviren", "stored number", stored_number_station(), "LOOKUP.IN"},
      {"talviren", "stored number", stored_number_station(), "MSGNO.TMP"},
      {"morskale", "small harvest", small_update_station(), "HLOOKUP.NEW"},
      {"morskale", "small harvest", small_update_station(), "NEWADR.IN"},
      {"morskale", "heard file", heard_update_station(), "HEARD.NEW"},
      {"morskale", "full intake", full_intake_station(), "LOOKUP.TMP"},
      {"morskale", "small harvest", small_update_station(), "."},
      // A harvest or a log the run creates: the directory synced before the counter moves on,
      // before the rotation.
      {"talviren", "first run", first_run_station(), ".", 1},
      {"morskale", "new log", new_log_update_station(), ".", 1},
      // Without second names the backup is a copy: its bytes, then its name, on the disk before
      // the replace.
      {"morskale", "no second names", small_update_station(), "HLOOKUP.TMP", 0, EPERM},
      {"morskale", "no second names", small_update_station(), ".", 1, EPERM},
  };
  std::map<std::string, std::set<std::string>> rows;  // program -> the syncs with a row
  for (const auto& c : cases) {
    rows[c.program].insert(c.synced);
    const std::string row = std::string(c.program) + " without the sync of " + c.synced +
                            (c.nth ? " number " + std::to_string(c.nth) : "");
    walk_options o;
    o.skip_sync = c.synced;
    o.skip_sync_nth = c.nth;
    o.link_error = c.link_error;
    o.power_cut_only = true;
    o.stop_at_first_finding = true;
    findings f;
    if (std::string(c.program) == "talviren") {
      harvest_walk w = harvest_walk_of(c.start);
      ASSERT_EQ(w.counted.result.status, 0) << row;
      ASSERT_TRUE(synced_names(w.counted).count(c.synced)) << row << ": no such sync";
      walk_harvest(c.fixture, w, o, f);
    } else {
      update_walk w = update_walk_of(c.start, c.link_error);
      ASSERT_EQ(w.ref.counted.result.status, 0) << row;
      ASSERT_TRUE(synced_names(w.ref.counted).count(c.synced)) << row << ": no such sync";
      walk_update(c.fixture, w, o, f);
    }
    ASSERT_FALSE(f.texts.empty()) << row << ": no power cut shows the sync needed";
    EXPECT_NE(f.texts[0].find(": check "), std::string::npos) << row << ": " << f.texts[0];
    std::printf("[ needed   ] %s: %s\n", row.c_str(), f.texts[0].c_str());
  }

  // Every sync the walked runs make has its row.
  const struct {
    const char* program;
    entry_point entry;
    files start;
    int link_error = 0;
  } runs[] = {{"talviren", talviren_main, stored_number_station()},
              {"talviren", talviren_main, first_run_station()},
              {"morskale", morskale_main, small_update_station()},
              {"morskale", morskale_main, new_log_update_station()},
              {"morskale", morskale_main, full_intake_station()},
              {"morskale", morskale_main, small_update_station(), EPERM}};
  for (const auto& r : runs) {
    walk_station s(r.start);
    for (const std::string& name : synced_names(run_counted(r.entry, s.home(), r.link_error)))
      EXPECT_TRUE(rows[r.program].count(name))
          << r.program << " syncs " << name << ", and no row shows that sync needed";
  }
}

// The record the power cut rests on: after a recorded run its view of the directory agrees with
// the disk, and what it keeps as unsynced is what the syncs left unsynced.
TEST(power_cut, TheRecordFollowsTheDisk) {
  quiet_stderr quiet;
  temp_dir hand_over;
  const std::string report = hand_over / "power-cut";
  {
    walk_station s(small_update_station());
    const power_cut cut = run_to_power_cut(morskale_main, s.home(), {}, report);
    EXPECT_EQ(cut.out_of_step, "");
    // After the run only the deletion of LOOKUP.IN is not on the disk.
    bool harvest_back = false;
    for (const cut_state& state : cut.states) {
      EXPECT_TRUE(get(state.files, "HLOOKUP.BB") == get(s.now(), "HLOOKUP.BB")) << state.how;
      harvest_back |= get(state.files, "LOOKUP.IN") == get(small_update_station(), "LOOKUP.IN");
    }
    EXPECT_TRUE(harvest_back);
  }
  {
    // Cut at the first rename: the new lookup file and the log are synced, its name is not.
    walk_station s(small_update_station());
    const power_cut cut = run_to_power_cut(morskale_main, s.home(), {op_rename, 1}, report);
    EXPECT_EQ(cut.out_of_step, "");
    std::set<std::string> hows;
    for (const cut_state& state : cut.states) {
      hows.insert(state.how);
      if (state.how == "all unsynced changes lost") {
        files want = small_update_station();
        want["NEWADR.IN"] = get(s.now(), "NEWADR.IN").value_or("");
        EXPECT_TRUE(state.files == want) << state.how;
      }
    }
    EXPECT_TRUE(hows.count("all unsynced changes lost"));
  }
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
  const full_disk_case cases[] = {{2, {"crash", 0, ends_process}},
                                  {1, {"short write", 0, cuts_write_short}},
                                  {2, {"ENOSPC", ENOSPC, fails_once}},
                                  {2, {"short write", 0, cuts_write_short}}};
  for (const auto& c : cases) {
    const std::string where = "write call " + std::to_string(c.nth) + " " + c.kind.name + ": ";
    walk_station s(start);
    faulted_run r = run_with_fault(talviren_main, s.home(), plan_of(c.kind, op_write, c.nth));
    const bool crash = c.kind.way == ends_process;
    EXPECT_TRUE(crash ? r.crashed : r.status == 1) << where << r.status;
    if (!crash) {
      EXPECT_NE(r.out.find("Disk full"), std::string::npos) << where << r.out;
    }
    const std::string harvest(harvest_of(s.now()));
    EXPECT_TRUE(harvest.empty() || harvest.ends_with("\r\n")) << where << "a half line is left";
    EXPECT_TRUE(get(s.now(), "MSGNO.FIL") == get(start, "MSGNO.FIL")) << where;
    EXPECT_EQ(run_in_process(talviren_main, s.home()).status, 0) << where;
    std::set<std::string> have;
    for (const std::string& line : lines_of(std::string(harvest_of(s.now())))) {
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
                              {"new log", new_log_update_station(), false},
                              {"full intake", full_intake_station(), true}};
  quiet_stderr quiet;
  for (const auto& c : cases) {
    walk_station s(c.start);
    counted_run run = run_counted(morskale_main, s.home());
    ASSERT_EQ(run.result.status, 0) << c.fixture;
    const std::vector<fs_call>& log = run.log;
    const long sync_new = find_call(log, op_sync, "HLOOKUP.NEW");
    const long sync_log = find_call(log, op_sync, "NEWADR.IN");
    const long backup = find_call(log, op_link, "HLOOKUP.BB HLOOKUP.TMP");
    const long in_place = find_call(log, op_rename, "HLOOKUP.NEW HLOOKUP.BB");
    const long sync_dir = find_last_call(log, op_sync, ".");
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
    // The backup in its place, and the name of a log the run created, reach the disk before the
    // new lookup file takes the old one's place.
    const long put_backup = find_call(log, op_rename, "HLOOKUP.TMP HLOOKUP.OLD");
    const long sync_name = find_call(log, op_sync, ".");
    EXPECT_GT(put_backup, backup) << c.fixture << ": the backup made before it is put in place";
    EXPECT_GT(sync_name, put_backup) << c.fixture << ": the directory synced after the backup";
    EXPECT_LT(sync_name, in_place) << c.fixture << ": the directory synced before the replace";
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
    // A harvest the run created has its name on the disk before the counter moves on.
    const long sync_name = find_call(run.log, op_sync, ".");
    if (get(start, "LOOKUP.IN")) {
      EXPECT_EQ(sync_name, -1) << "the harvest was there: no directory sync";
    } else {
      EXPECT_GT(sync_name, sync) << "first run";
      EXPECT_LT(sync_name, counter_replace) << "first run";
    }
    EXPECT_LT(find_last_call(run.log, op_write, "MSGNO.TMP"), counter_sync);
    EXPECT_LT(find_last_call(run.log, op_write, "LOOKUP.IN"), sync)
        << get(start, "MSGNO.FIL").value_or("first run");
  }
}

}  // namespace
