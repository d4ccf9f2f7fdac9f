// station_dir.h: temporary station directories, byte-exact file helpers and process runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away.
struct temp_dir {
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string path;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void write_file(const std::string& path, const std::string& bytes);
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);
void make_dir(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);
// Copies the files (and subdirectories) of `from` into `to`, which must exist.
void copy_tree(const std::string& from, const std::string& to);
void remove_tree(const std::string& path);

// Bytes with CR, LF, Ctrl-Z and other control bytes made visible, for failure messages.
std::string visible(const std::string& bytes);

// Lines joined with CR LF after each.
std::string crlf(const std::vector<std::string>& lines);

// Lines split at CR LF; a last piece without its CR LF counts as a line.
std::vector<std::string> lines_of(const std::string& bytes);

// A directory as the programs under test write it: under wine (see run_process), the Windows name
// of the same folder (drive Z: is the root of the Linux tree there).
std::string directory_for_programs(const std::string& path);

// `lines` as the programs under test end the lines they print on standard output and standard
// error: as they stand, and under wine (see run_process) with every LF not after a CR made CR LF.
std::string in_program_line_ends(const std::string& lines);

// A station: a home directory holding MORSKALE.INI and a message directory "msgs" below it.
// Under STATION_WINE_PROGRAMS (see run_process) MORSKALE.INI names them as Windows does.
struct station {
  temp_dir root;
  std::string home() const { return root.path; }
  std::string msgs() const { return root / "msgs"; }
  std::string msg(const std::string& name) const { return msgs() + "/" + name; }
  station();  // writes MORSKALE.INI naming both directories, makes "msgs"
};

// Makes `s` a station of every country: appends the line "RECORDS=WORLD" to its MORSKALE.INI.
void choose_world_records(const station& s);

// The files and directories of a station's home and message directory, each with its bytes
// ("<directory>" for a directory) and its modification time in nanoseconds: a file created,
// written, renamed or deleted changes one of them.
using station_snapshot = std::map<std::string, std::pair<std::string, long long>>;
station_snapshot snapshot_of(const station& s);

// Puts every time of the station an hour back, so that any change would show in it.
void age(const station& s);

// Puts the times of one file an hour back (a message written long ago).
void written_an_hour_ago(const std::string& path);

// What differs between two snapshots, one line each ("HLOOKUP.NEW was created", ...); empty when
// nothing does.
std::vector<std::string> changes_between(const station_snapshot& before,
                                         const station_snapshot& after);

struct process_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs `program` with `args` in directory `cwd`, standard input from /dev/null. When the
// environment variable STATION_WINE_PROGRAMS names a folder, a built program ".../talviren" is
// started as "wine FOLDER/talviren.exe" instead: the same end-to-end tests then run the Windows
// build.
process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd);

// run_process with standard output going to the file or device `output` ("/dev/full": every
// write fails with ENOSPC) instead of being captured; the result's `out` is "".
process_result run_process_writing_to(const std::string& output, const std::string& program,
                                      const std::vector<std::string>& args, const std::string& cwd);

// Runs a program's in-process entry point with working directory `cwd`, capturing standard
// output and standard error; the working directory is put back afterwards.
process_result run_in_process(int (*entry)(int, const char* const*), const std::string& cwd,
                              const std::vector<std::string>& args = {});
