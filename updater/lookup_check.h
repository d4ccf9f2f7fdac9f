// lookup_check.h: `morskale --check`, a look at the lookup file as a run would read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of a check.
constexpr int kCheckClean = 0;
constexpr int kCheckProblems = 1;
constexpr int kCheckUnreadable = 2;

// Reads "MORSKALE.INI", switches to the message directory as a run does, and reads the lookup
// file "HLOOKUP.BB" (found in any letter case) once, line by line, in constant memory. Prints on
// standard output one line per problem, "<name>:<line number>: <what>", with the file's name as
// spelled on disk, then the stations a run makes records for (record_scope_line), then
// "<name>: <n> lines, <p> problems" ("1 line", "1 problem"), followed by
// " (morskale --sort puts the order and repeated calls right)" when a line is out of order or
// repeats a call. A problem is:
//   - a line holding an LF (a run fails on it with "Bad file mode"), a NUL (a run drops it),
//     an empty line, or a line that is not in the lookup record's layout: at most one of these
//     for a line, in this order;
//   - a line whose ordering key orders before that of the line before it (empty lines and lines
//     holding an LF are passed over: they have no key a run would place records by);
//   - a line repeating the call field (the call, as the merge compares calls: see
//     call_field_of) of a line before it in the stretch of lines that share its ordering key:
//     in a file in order, every repeated call;
//   - a Ctrl-Z with bytes after it other than line ends and Ctrl-Z (a run fails on it with
//     "Bad file mode"), reported on the line it stands in;
//   - a line longer than 32767 bytes (a run fails on it); the check reads no further.
// Returns 0 without a problem, 1 with any. When a file cannot be read, "morskale: <file>:
// <failure message>" goes to standard error and the result is 2; so it is when standard output
// could not take all it printed (see standard_output_written). Opens files for input only:
// creates, writes, renames and deletes nothing, and takes no lock.
int check_lookup_file();

// A problem the check reports of a line, in its words; `sortable` for one that `--sort` puts
// right (a line out of order, a repeated call).
struct lookup_problem {
  std::string what;
  bool sortable;
};

// The check's look at the lines of a lookup file, read one after another from the first, in
// constant memory: what `--check` reports of each line, and what a run's merge warns of. The
// problems of the file as a whole (a Ctrl-Z before its end, a line too long to read) are the
// reader's to find.
class lookup_line_check {
 public:
  lookup_line_check();
  ~lookup_line_check();
  lookup_line_check(const lookup_line_check&) = delete;
  lookup_line_check& operator=(const lookup_line_check&) = delete;

  // Looks at line `number` (the line as read; `held_nul` when the read dropped a NUL byte from
  // it) and appends what is wrong with it to `problems`, in the check's words, such as
  //   out of order: its ordering key "0BBB" orders before "1CCC" of line 2
  //   repeats the call " Q0AAA" of line 1
  //   not a lookup record: column 12 should be a blank
  // Lines must come in their order, numbered from 1. Returns lookup_order_key(line), which it
  // takes to place the line: a caller that places lines too need not take it again.
  uint64_t look_at(uint64_t number, std::string_view line, bool held_nul,
                   std::vector<lookup_problem>& problems) {
    return look(number, line, held_nul, true, problems);
  }

  // look_at for a usual line, as read_usual_lines hands it on: one that holds no byte below 27
  // (so no LF) and from which the read dropped no NUL. The same problems, without the search
  // for an LF.
  uint64_t look_at_usual(uint64_t number, std::string_view line,
                         std::vector<lookup_problem>& problems) {
    return look(number, line, false, false, problems);
  }

 private:
  // look_at, with the search for an LF only where the line `may_hold_lf`.
  uint64_t look(uint64_t number, std::string_view line, bool held_nul, bool may_hold_lf,
                std::vector<lookup_problem>& problems);

  struct state;
  std::unique_ptr<state> s_;
};
