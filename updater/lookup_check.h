// lookup_check.h: `morskale --check`, a look at the lookup file as a run would read it.
#pragma once

// Exit statuses of a check.
constexpr int kCheckClean = 0;
constexpr int kCheckProblems = 1;
constexpr int kCheckUnreadable = 2;

// Reads "MORSKALE.INI", switches to the message directory as a run does, and reads the lookup
// file "HLOOKUP.BB" (found in any letter case) once, line by line, in constant memory. Prints on
// standard output one line per problem, "<name>:<line number>: <what>", with the file's name as
// spelled on disk, then "<name>: <n> lines, <p> problems" ("1 line", "1 problem"), followed by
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
