#include "frame.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "channel.h"
#include "console.h"
#include "core_state.h"
#include "failure.h"
#include "file_system.h"
#include "interruption.h"
#include "run_lock.h"

#ifndef STATION_TOOLS_VERSION
#define STATION_TOOLS_VERSION "0.0.0"
#endif

const char* program_version() {
  return STATION_TOOLS_VERSION;
}

namespace {

const char kDryRunWouldFail[] = "dry run: a run would fail here; nothing was changed\n";

// Reports `failure`, and on standard error what it was on; writes out and closes what the run
// left open and gives up the run lock, and only then waits for a key at a terminal, so that a
// sysop who is not there to press it holds up no other run (a dry run says it would fail
// instead). The lines are formatted without allocating: the failure may be "Out of memory".
void end_with_report(const program& p, const Failure& failure, bool dry) {
  char report[kLongestErrorReport];
  unsigned long n =
      format_error_report(report, sizeof report, failure, p.name, p.module_code, p.report_line);
  console_write_bytes(report, n);
  char line[kLongestFailureLine];
  n = format_failure_line(line, sizeof line, failure, p.executable);
  console_write_error_bytes(line, n);
  // A run asked to stop is not a run that would fail, and its sysop is not waiting for a prompt.
  const bool interrupted = failure.number == kInterrupted;
  if (dry && !interrupted) {
    std::fputs(kDryRunWouldFail, stdout);  // a line, in the system's line end
    std::fflush(stdout);
  }
  try {
    close_all();
  } catch (const Failure&) {
    // The run has failed already; a failure while closing changes nothing more.
  }
  release_run_lock();
  stop_watching_for_interruptions();
  if (!dry && !interrupted) console.wait_for_key();
}

// A request to stop that came after the run's last safe point: the work was finished, and the
// sysop who asked is told so.
void note_late_interruption(const program& p) {
  const interruption_kind kind = interruption_requested();
  if (kind == interrupted_by_nothing) return;
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "%s: interrupted by %s after the run's work was in place; the run "
                              "finished it\n",
                              p.executable, interruption_name(kind));
  if (n > 0) console_write_error_bytes(line, std::strlen(line));
}

// A run, or with `dry` the dry run.
int run_body(const program& p, bool dry) {
  int saved_directory = save_working_directory();
  int status = kExitNormal;
  watch_for_interruptions();
  try {
    if (dry)
      status = p.dry_run();
    else
      p.body();
    close_all();  // a normal end writes out and closes whatever is still open
    stop_watching_for_interruptions();
    note_late_interruption(p);
  } catch (const Failure& failure) {
    end_with_report(p, failure, dry);
    status = kExitFailure;
  } catch (const std::bad_alloc&) {
    end_with_report(p, Failure{kOutOfMemory, current_statement()}, dry);
    status = kExitFailure;
  }
  reset_core_state();
  restore_working_directory(saved_directory);
  return status;
}

// The line of a check that failed, "<executable>: <message>", allocating nothing (the failure
// may be "Out of memory").
void check_failed(const program& p, int failure_number) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", p.executable, failure_message(failure_number));
}

// A body of a check or a sort, with its argument when it takes one.
struct mode_body {
  int (*plain)() = nullptr;
  int (*with_argument)(const char*) = nullptr;
  const char* argument = nullptr;
  int operator()() const { return plain ? plain() : with_argument(argument); }
};

int run_check(const program& p, const mode_body& body) {
  int saved_directory = save_working_directory();
  int status = kExitUnreadable;
  try {
    status = body();
    close_all();
  } catch (const Failure& failure) {
    check_failed(p, failure.number);
    status = kExitUnreadable;
  } catch (const std::bad_alloc&) {
    check_failed(p, kOutOfMemory);
    status = kExitUnreadable;
  }
  reset_core_state();
  restore_working_directory(saved_directory);
  return status;
}

// The line of a sort that failed: the run's line on standard error, allocating nothing.
void sort_failed(const program& p, const Failure& failure) {
  std::fflush(stdout);
  char line[kLongestFailureLine];
  console_write_error_bytes(line, format_failure_line(line, sizeof line, failure, p.executable));
}

int run_sort(const program& p, const mode_body& body) {
  int saved_directory = save_working_directory();
  int status = kExitUnreadable;
  watch_for_interruptions();
  try {
    status = body();
    close_all();
    stop_watching_for_interruptions();
    note_late_interruption(p);
  } catch (const Failure& failure) {
    stop_watching_for_interruptions();
    sort_failed(p, failure);
  } catch (const std::bad_alloc&) {
    stop_watching_for_interruptions();
    sort_failed(p, Failure{kOutOfMemory, current_statement()});
  }
  reset_core_state();
  restore_working_directory(saved_directory);
  return status;
}

}  // namespace

int run_program(const program& p, int argc, const char* const* argv) {
  console_start(p.executable);
  if (argc <= 1) return run_body(p, false);
  if (argc == 2 && console_asks_for_help(argv[1])) {
    console_write_lines(p.usage);
    return kExitNormal;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", p.executable, program_version());
    return kExitNormal;
  }
  if (argc == 2 && p.check && std::strcmp(argv[1], "--check") == 0) return run_check(p, {p.check});
  if (argc == 2 && p.dry_run && std::strcmp(argv[1], "--dry-run") == 0) return run_body(p, true);
  if (argc == 2 && p.sort && std::strcmp(argv[1], "--sort") == 0) return run_sort(p, {p.sort});
  for (const argument_mode* m = p.argument_modes; m && m->option; ++m) {
    if (argc != 3 || std::strcmp(argv[1], m->option) != 0) continue;
    const mode_body body{nullptr, m->body, argv[2]};
    return m->changes_files ? run_sort(p, body) : run_check(p, body);
  }
  std::string options;
  for (const argument_mode* m = p.argument_modes; m && m->option; ++m)
    options.append(" | ").append(m->option).append(" ").append(m->argument);
  std::fprintf(stderr, "usage: %s [--help | --version%s%s%s%s]  (a run takes no arguments)\n",
               p.executable, p.check ? " | --check" : "", p.dry_run ? " | --dry-run" : "",
               p.sort ? " | --sort" : "", options.c_str());
  return kExitUsage;
}
