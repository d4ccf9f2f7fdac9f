// frame.h: the frame of a run that both programs share.
//
// The frame reads the arguments, runs the program's body, and on an uncaught failure prints the
// error report, then one line on standard error naming what the failure was on
// ("morskale: HLOOKUP.BB: No such file or directory", see failure.h), closes every channel (writing
// out what they hold), gives up the run lock, and then waits for a key when the console is a
// terminal. A run that runs out of
// memory ends the same way, with "Out of memory". Afterwards it leaves nothing behind: the core
// state put back (channels closed, name index forgotten, statement 0) and the working directory
// back where the run began, so tests can run a program many times in one process.
//
// A run and a dry run watch for requests to stop (interruption.h) from their start until their
// files are closed and the run lock is given up: one that the run stopped at ends with the report
// ("Interrupted"), "<executable>: interrupted by SIGTERM" on standard error and status 1, without
// the key prompt (and a dry run without its "a run would fail here"); one that came after the
// run's last safe point leaves its status 0, and standard error says the work was finished.
#pragma once

struct program {
  const char* name;        // eight-letter module name for the report, "TALVIREN"
  const char* executable;  // "talviren"
  int module_code;         // first half of the report's address
  bool report_line;        // the report names the failing statement as "line N of "
  const char* usage;       // the text of --help
  void (*body)();          // the run itself; its own state lives and ends inside it
  // The body of "--check", returning its exit status; nullptr for a program without one.
  int (*check)() = nullptr;
  // The body of "--dry-run", returning its exit status; a failure it lets out is one a run
  // would meet there too. nullptr for a program without one.
  int (*dry_run)() = nullptr;
  // The body of "--sort", returning its exit status; nullptr for a program without one.
  int (*sort)() = nullptr;
  // The options that take one argument ("--find WHAT"), ended by one whose option is nullptr;
  // nullptr for a program without any.
  const struct argument_mode* argument_modes = nullptr;
};

// An option of a program that takes one argument.
struct argument_mode {
  const char* option;    // "--find"
  const char* argument;  // its name in the usage line, "WHAT"
  // The body, given the argument, returning its exit status.
  int (*body)(const char* argument);
  // Run as "--sort" is (it changes files), otherwise as "--check" is.
  bool changes_files;
};

// Exit statuses.
constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 2;  // "--check": its file could not be read

// Runs `p` as its command line asks. No argument: the run, 0 at a normal end, 1 after the error
// report. "--help" (or "-h", and on Windows "/?", "-?", "/h") or "--version" alone: the text on
// standard output (the usage text in the system's line ends), 0, no file touched. Any other
// arguments: a one-line usage message on standard error, 2, no file touched. A program with a
// check also takes "--check" alone: the check, its exit status, and afterwards the same tidy-up as
// after a run (a failure it lets out, running out of memory too: "<executable>: <message>" on
// standard error, 2).
// A program with a dry run takes "--dry-run" alone: the dry run, its exit status, tidied up as a
// run; a failure it lets out ends it as a run's does (report, line on standard error, 1), then
// "dry run: a run would fail here; nothing was changed" on standard output, with no wait for a
// key. A program with a sort takes "--sort" alone: the sort, its exit status, tidied up as a
// check, watching for requests to stop as a run does; a failure it lets out (one it stopped at
// too) gives the run's line on standard error and 2, with no report and no wait for a key.
// An option of `argument_modes` followed by its argument: its body, run as "--sort" when it
// changes files, otherwise as "--check".
int run_program(const program& p, int argc, const char* const* argv);

// The version both programs print, as the build declares it.
const char* program_version();
