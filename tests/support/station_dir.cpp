/*
 * Builds throwaway station folders for tests, runs programs against them and tells what the runs
 * changed. The station constructor writes settings that name its folders; a test can then take a
 * snapshot, run a program as a child or call an entry function in this process, and compare a
 * second snapshot with the first. Both ways of running collect output in temporary files that are
 * read back once the run is over. STATION_WINE_PROGRAMS decides in which form paths and line ends
 * are given. Files are read and written in binary, so CR and LF bytes survive unchanged.
 */
#include "station_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "program_start.h"

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/station-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path = buf.data();
}

temp_dir::~temp_dir() {
  remove_tree(path);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives nullopt for a missing path, a directory or a file that cannot be opened; an empty file
// gives an empty string instead.
std::optional<std::string> read_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Makes one level only: the parent must exist. A name already there is accepted, which lets
// copy_tree merge into an existing tree.
void make_dir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + path);
}

// Sorted, because readdir promises no order. A directory that cannot be opened gives the same
// empty list as an empty one.
std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// `to` must exist already. Links and special files are skipped, and modes and times are not
// carried over.
void copy_tree(const std::string& from, const std::string& to) {
  for (const std::string& name : list_dir(from)) {
    std::string a = from + "/" + name, b = to + "/" + name;
    struct stat st;
    if (lstat(a.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      make_dir(b);
      copy_tree(a, b);
    } else if (S_ISREG(st.st_mode)) {
      write_file(b, *read_file(a));
    }
  }
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken permissions away; without them the entries could be neither listed nor
    // removed.
    chmod(path.c_str(), 0700);
    for (const std::string& name : list_dir(path)) remove_tree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string visible(const std::string& bytes) {
  std::string r;
  // Unsigned, so that byte 0xE9 is 233 and prints as <E9>; a signed char would be negative.
  for (unsigned char c : bytes) {
    if (c == '\r')
      r += "<CR>";
    else if (c == '\n')
      r += "<LF>\n";
    else if (c == 26)
      r += "<^Z>";
    else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      r += buf;
    } else
      r += static_cast<char>(c);
  }
  return r;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r;
}

// Undoes crlf: "A\r\nB\r\n" gives A and B, with no empty line after the last end. An unfinished
// last line is kept, and a lone LF stays inside its line.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(from));
      break;
    }
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

namespace {

// STATION_WINE_PROGRAMS: a folder holding talviren.exe and morskale.exe, or nothing.
const char* wine_programs() {
  const char* folder = std::getenv("STATION_WINE_PROGRAMS");
  return folder && *folder ? folder : nullptr;
}

}  // namespace

std::string directory_for_programs(const std::string& path) {
  if (!wine_programs()) return path;
  // wine shows the root directory as drive Z: by default, so /tmp/x becomes Z:\tmp\x. The path
  // must be absolute.
  std::string name = "Z:" + path;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string in_program_line_ends(const std::string& lines) {
  if (!wine_programs()) return lines;
  std::string r;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A LF that already follows a CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) r += '\r';
    r += lines[i];
  }
  return r;
}

station::station() {
  make_dir(msgs());
  write_file(root / "MORSKALE.INI", "MSGDIR=" + directory_for_programs(msgs()) +
                                        "\r\nHOMEDIR=" + directory_for_programs(home()) + "\r\n");
}

void choose_world_records(const station& s) {
  const std::string settings = s.root / "MORSKALE.INI";
  // Appends by rewriting the whole file, which relies on the settings so far ending with a line
  // end, as the constructor leaves them.
  write_file(settings, read_file(settings).value_or("") + "RECORDS=WORLD\r\n");
}

namespace {

long long modified_ns(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

station_snapshot snapshot_of(const station& s) {
  station_snapshot r;
  for (const std::string& dir : {s.home(), s.msgs()}) {
    // The folder's own time is kept too, so a file created and deleted again between two snapshots
    // still shows.
    r[dir] = {"<directory>", modified_ns(dir)};
    for (const std::string& name : list_dir(dir)) {
      const std::string path = dir + "/" + name;
      r[path] = {read_file(path).value_or("<directory>"), modified_ns(path)};
    }
  }
  return r;
}

void written_an_hour_ago(const std::string& path) {
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, path.c_str(), hour_ago, 0);
}

// Moves the times well into the past, so that a later rewrite with the same bytes gets a clearly
// different time even where the file system's clock is coarse.
void age(const station& s) {
  for (const std::string& dir : {s.msgs(), s.home()}) {
    for (const std::string& name : list_dir(dir)) written_an_hour_ago(dir + "/" + name);
    written_an_hour_ago(dir);
  }
}

// Gives at most one message per path. Bytes are compared before times, so "was modified" means
// that the content is the same.
std::vector<std::string> changes_between(const station_snapshot& before,
                                         const station_snapshot& after) {
  std::vector<std::string> changes;
  for (const auto& [path, is] : after)
    if (!before.count(path)) changes.push_back(path + " was created");
  for (const auto& [path, was] : before) {
    auto now = after.find(path);
    if (now == after.end())
      changes.push_back(path + " is gone");
    else if (now->second.first != was.first)
      changes.push_back(path + " holds " + visible(now->second.first) + ", not " +
                        visible(was.first));
    else if (now->second.second != was.second)
      changes.push_back(path + " was modified (its time changed)");
  }
  return changes;
}

namespace {

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

}  // namespace

process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd) {
  return run_process_writing_to("", program, args, cwd);
}

process_result run_process_writing_to(const std::string& output, const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::string& cwd) {
  char out_name[] = "/tmp/station-out-XXXXXX";
  char err_name[] = "/tmp/station-err-XXXXXX";
  // A named output is opened without O_CREAT, so it must exist; its content is not read back.
  int out = output.empty() ? mkstemp(out_name) : open(output.c_str(), O_WRONLY);
  int err = mkstemp(err_name);
  // The open descriptor keeps the unlinked file alive, so nothing is left behind even if the test
  // dies. Being a file and not a pipe, it takes long output without anyone reading meanwhile.
  if (output.empty()) unlink(out_name);
  unlink(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_program(program, args);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or print twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child shares this file offset and leaves it at the end of its output.
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  // Death by a signal is reported as a shell does: SIGKILL (9) gives 137.
  process_result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   output.empty() ? drain(out) : "", drain(err)};
  close(out);
  close(err);
  return r;
}

process_result run_in_process(int (*entry)(int, const char* const*), const std::string& cwd,
                              const std::vector<std::string>& args) {
  int saved_dir = open(".", O_RDONLY | O_DIRECTORY);
  if (chdir(cwd.c_str()) != 0) throw std::runtime_error("cannot enter " + cwd);
  // Text the test has buffered must go out before the switch, or it would land in the captured
  // output.
  std::fflush(stdout);
  std::fflush(stderr);
  char out_name[] = "/tmp/station-out-XXXXXX";
  char err_name[] = "/tmp/station-err-XXXXXX";
  int out = mkstemp(out_name), err = mkstemp(err_name);
  unlink(out_name);
  unlink(err_name);
  int saved_out = dup(1), saved_err = dup(2);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<const char*> argv{"program"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  int status = entry(static_cast<int>(argv.size()), argv.data());
  // The entry's own buffered text must reach the capture files before descriptors 1 and 2 are put
  // back.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  process_result r{status, drain(out), drain(err)};
  close(out);
  close(err);
  if (fchdir(saved_dir) != 0) throw std::runtime_error("cannot go back");
  close(saved_dir);
  return r;
}
