#include "frame.h"

#include <cstdio>
#include <cstring>

#include "channel.h"
#include "console.h"
#include "failure.h"
#include "file_system.h"
#include "name_index.h"

#ifndef STATION_TOOLS_VERSION
#define STATION_TOOLS_VERSION "0.0.0"
#endif

const char* program_version() {
  return STATION_TOOLS_VERSION;
}

namespace {

void tidy_up(const program& p, int saved_directory) {
  abandon_all_channels();
  reset_error_trap();
  forget_directory_listing();
  if (p.reset) p.reset();
  restore_working_directory(saved_directory);
}

int run_body(const program& p) {
  int saved_directory = save_working_directory();
  int status = kExitNormal;
  try {
    p.body();
    close_all();  // a normal end writes out and closes whatever is still open
  } catch (const Failure& failure) {
    console_write(error_report(failure, p.name, p.module_code, p.report_line));
    try {
      close_all();
    } catch (const Failure&) {
      // The run has failed already; a failure while closing changes nothing more.
    }
    console_wait_for_key();
    status = kExitFailure;
  }
  tidy_up(p, saved_directory);
  return status;
}

}  // namespace

int run_program(const program& p, int argc, const char* const* argv) {
  console_start();
  if (argc <= 1) return run_body(p);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(p.usage, stdout);
    return kExitNormal;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", p.executable, program_version());
    return kExitNormal;
  }
  std::fprintf(stderr, "usage: %s [--help | --version]  (a run takes no arguments)\n",
               p.executable);
  return kExitUsage;
}
