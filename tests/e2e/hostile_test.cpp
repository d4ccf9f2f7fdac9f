// Hostile stations through both built programs: message files that are not text, files that are
// not files, settings, lookup files and counters that are not what they should be. Each case
// ends with a clear error report and status 1, or with a normal run that drops what it cannot
// use; none may crash or hang, write outside the station's home and message directories, lose a
// harvested line, or leave HLOOKUP.BB missing or shorter.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "program_start.h"
#include "station_dir.h"

namespace {

constexpr unsigned kRunSeconds = 120;  // a run that takes longer has hung
constexpr uid_t kNobody = 65534;

// --- running a built program, possibly as the unprivileged user ---

struct run_result {
  int status;  // exit status, or 128 + signal (SIGALRM when it hung)
  std::string out;
};

std::string drain(int fd) {
  std::string s;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

run_result run_built(const char* program, const std::string& cwd, bool as_nobody) {
  char out_name[] = "/tmp/station-hostile-XXXXXX";
  int out = mkstemp(out_name);
  unlink(out_name);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    if (as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(125);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out, 1);
    dup2(null, 2);  // the command interpreter's complaints
    alarm(kRunSeconds);
    exec_program(program);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), drain(out)};
}

// --- the whole tree around a station, for "nothing else was touched" ---

struct node {
  char type;  // 'f' file, 'd' directory, 'l' symbolic link, '?' other
  unsigned mode;
  std::string bytes;  // file content or link target
  bool operator==(const node&) const = default;
};

using tree = std::map<std::string, node>;

void take_tree(const std::string& path, tree& t) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  node n{'?', static_cast<unsigned>(st.st_mode & 07777), ""};
  if (S_ISREG(st.st_mode)) {
    n.type = 'f';
    int fd = open(path.c_str(), O_RDONLY);  // as root: also an unreadable message file
    if (fd >= 0) n.bytes = drain(fd);
  } else if (S_ISLNK(st.st_mode)) {
    n.type = 'l';
    char target[4096];
    ssize_t len = readlink(path.c_str(), target, sizeof target);
    if (len > 0) n.bytes.assign(target, static_cast<size_t>(len));
  } else if (S_ISDIR(st.st_mode)) {
    n.type = 'd';
    for (const std::string& name : list_dir(path)) take_tree(path + "/" + name, t);
  }
  t[path] = n;
}

tree tree_of(const std::string& path) {
  tree t;
  take_tree(path, t);
  return t;
}

// --- the station: outer/station (home, MORSKALE.INI), outer/station/msgs, outer/elsewhere ---

std::string route(const std::string& call) {
  return "R:240415/1532Z 4411@:" + call + ".#SOCAL.CA.USA.NA [Anytown] Z:92001";
}

std::string rec(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

const std::vector<std::string> kLookup = {
    rec(" Q0AAA", ".#SOCAL.CA.USA.NA"), rec(" Q1BBB", ".TX.USA.NA"),
    rec(" Q2CCC", ".AZ.USA.NA"),        rec(" Q5DDD", ".NY.USA.NA"),
    rec(" Q7EEE", ".#NOCAL.CA.USA.NA"), rec(" Q9FFF", ".WA.USA.NA"),
};

struct hostile_station {
  temp_dir outer;
  std::string home() const { return outer / "station"; }
  std::string msgs() const { return home() + "/msgs"; }
  std::string msg(const std::string& name) const { return msgs() + "/" + name; }
  std::string elsewhere() const { return outer / "elsewhere"; }
  std::optional<std::string> file(const std::string& name) const { return read_file(msg(name)); }
  void settings(const std::string& bytes) const { write_file(home() + "/MORSKALE.INI", bytes); }

  // Messages 20 and 21, the stored number 20, a lookup file and a harvest of one ready record.
  hostile_station() {
    make_dir(home());
    make_dir(msgs());
    make_dir(elsewhere());
    write_file(elsewhere() + "/other.txt", "not a directory\r\n");
    settings("MSGDIR=" + msgs() + "\r\nHOMEDIR=" + home() + "\r\n");
    write_file(msg("MSGNO.FIL"), " 20 \r\n");
    write_file(msg("BB20.MSG"), crlf({route("QX0AAA"), "From: QX0AAA", "", "text"}));
    write_file(msg("BB21.MSG"), crlf({route("QX0BBB"), "", "text"}));
    write_file(msg("HLOOKUP.BB"), crlf(kLookup));
    write_file(msg("LOOKUP.IN"), crlf({rec(" Q3GGG", ".OR.USA.NA")}));
  }
};

bool harvested(const hostile_station& s, const std::string& line) {
  for (const std::string& l : lines_of(s.file("LOOKUP.IN").value_or("")))
    if (l == line) return true;
  return false;
}

// --- the cases ---

struct outcome {
  int status;
  const char* report;  // the report's message for status 1
};

const outcome kNormal = {0, ""};

struct hostile_case {
  const char* what;
  void (*build)(hostile_station&);
  outcome talviren, morskale;
  // What the case itself decides, checked after talviren's run (nullptr: nothing more).
  void (*after_talviren)(const hostile_station&, const std::string& what);
  bool as_nobody;
  // A name in the message directory that a run may remove though it is no plain file: a stale
  // temporary file of the programs' own, which they delete at the start, or a new lookup file
  // left behind, which a run makes afresh.
  const char* may_remove = nullptr;
  // What the case itself decides, checked after morskale's run (nullptr: nothing more).
  void (*after_morskale)(const hostile_station&, const std::string& what) = nullptr;
};

void expect_harvested(const hostile_station& s, const std::string& what,
                      const std::vector<std::string>& want,
                      const std::vector<std::string>& not_want) {
  for (const std::string& line : want)
    EXPECT_TRUE(harvested(s, line)) << what << ": not harvested " << visible(line);
  for (const std::string& line : not_want)
    EXPECT_FALSE(harvested(s, line)) << what << ": harvested " << visible(line.substr(0, 80));
}

std::string all_bytes() {
  std::string b;
  for (int i = 255; i >= 0; --i) b.push_back(static_cast<char>(i));
  return b;
}

// A symbolic link in the message directory to a file outside the station, which must stay as
// it is: nothing is written through a link.
void link_outside(hostile_station& s, const char* name) {
  const std::string target = s.elsewhere() + "/" + name + ".target";
  write_file(target, "outside the station\r\n");
  ASSERT_EQ(std::remove(s.msg(name).c_str()) == 0 || errno == ENOENT, true);
  ASSERT_EQ(symlink(target.c_str(), s.msg(name).c_str()), 0);
}

// A second name (a hard link) in the message directory of a file outside the station, which
// must stay as it is: nothing is written through a second name either.
void hard_link_outside(hostile_station& s, const char* name) {
  const std::string target = s.elsewhere() + "/" + name + ".other-name";
  write_file(target, "outside the station\r\n");
  ASSERT_EQ(std::remove(s.msg(name).c_str()) == 0 || errno == ENOENT, true);
  ASSERT_EQ(link(target.c_str(), s.msg(name).c_str()), 0);
}

// After a run that made the new lookup file afresh: the old lookup file is the backup, whole,
// and the new one holds it and the harvested record.
void expect_old_lookup_file_kept(const hostile_station& s, const std::string& what) {
  EXPECT_EQ(visible(s.file("HLOOKUP.OLD").value_or("<missing>")), visible(crlf(kLookup))) << what;
  const std::string now = s.file("HLOOKUP.BB").value_or("");
  for (const std::string& line : kLookup)
    EXPECT_NE(now.find(line + "\r\n"), std::string::npos) << what << ": lost " << line;
  EXPECT_NE(now.find(rec(" Q3GGG", ".OR.USA.NA")), std::string::npos) << what;
  EXPECT_FALSE(s.file("HLOOKUP.NEW")) << what;
}

const outcome kRefused = {1, "Path/File access error"};

const std::string kLongRoute =
    route("QX0LNG") + " " + std::string(32767 - route("QX0LNG").size() - 1, 'x');

const hostile_case kCases[] = {
    {"binary bytes after a route line, and a message of binary bytes only",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), crlf({route("QX0BIN")}) + all_bytes());
       write_file(s.msg("BB23.MSG"), all_bytes() + crlf({route("QX0NOT")}));
       write_file(s.msg("BB24.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0BIN"), route("QX0AFT")}, {route("QX0NOT")});
     },
     false},
    {"NUL bytes in a route line, and a message of NULs only",
     [](hostile_station& s) {
       std::string line = route("QX0NUL");
       line.insert(5, std::string(3, '\0'));
       write_file(s.msg("BB22.MSG"), line + std::string(1, '\0') + "\r\n");
       write_file(s.msg("BB23.MSG"), std::string(5000, '\0'));
       write_file(s.msg("BB24.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0NUL"), route("QX0AFT")}, {});
     },
     false},
    {"a Ctrl-Z ends a message's data",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), crlf({route("QX0CZA")}) + "\x1A" + crlf({route("QX0CZB")}));
       write_file(s.msg("BB23.MSG"), "\x1A" + crlf({route("QX0CZC")}));
       write_file(s.msg("BB24.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0CZA"), route("QX0AFT")},
                        {route("QX0CZB"), route("QX0CZC")});
     },
     false},
    {"a route line of 32767 bytes is harvested, one of 32768 is a miss",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), crlf({route("QX0ONE"), kLongRoute}));
       write_file(s.msg("BB23.MSG"), crlf({route("QX0TWO"), kLongRoute + "x", route("QX0NOT")}));
       write_file(s.msg("BB24.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0ONE"), kLongRoute, route("QX0TWO"), route("QX0AFT")},
                        {kLongRoute + "x", route("QX0NOT")});
     },
     false},
    {"a message of CRs only",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), std::string(40000, '\r'));
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0AFT")}, {});
     },
     false},
    {"a message of LFs only",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), std::string(40000, '\n'));
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0AFT")}, {});
     },
     false},
    {"a message with LF-only line ends is never harvested",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), route("QX0LFA") + "\n" + route("QX0LFB") + "\n");
       // One route line to its end, as a message still being written: an old one is taken.
       written_an_hour_ago(s.msg("BB22.MSG"));
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0AFT")}, {route("QX0LFA"), route("QX0LFB")});
       std::string harvest = s.file("LOOKUP.IN").value_or("");
       EXPECT_EQ(harvest.find("QX0LF"), std::string::npos) << what << visible(harvest);
       EXPECT_EQ(s.file("MSGNO.FIL"), " 23 \r\n") << what;
     },
     false},
    {"a message \"file\" that is a directory",
     [](hostile_station& s) {
       make_dir(s.msg("BB22.MSG"));
       write_file(s.msg("BB22.MSG") + "/inside", crlf({route("QX0DIR")}));
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     {1, "Path/File access error"},
     kNormal,
     nullptr,
     false},
    {"a message that is a symbolic link to itself",
     [](hostile_station& s) {
       ASSERT_EQ(symlink("BB22.MSG", s.msg("BB22.MSG").c_str()), 0);
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     {1, "Path/File access error"},
     kNormal,
     nullptr,
     false},
    {"a message without read permission",
     [](hostile_station& s) {
       write_file(s.msg("BB22.MSG"), crlf({route("QX0NOR")}));
       chmod(s.msg("BB22.MSG").c_str(), 0);
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     {1, "Permission denied"},
     kNormal,
     nullptr,
     true},
    {"MORSKALE.INI empty",
     [](hostile_station& s) { s.settings(""); },
     {1, "Input past end of file"},
     {1, "Input past end of file"},
     nullptr,
     false},
    {"MORSKALE.INI a directory",
     [](hostile_station& s) {
       std::remove((s.home() + "/MORSKALE.INI").c_str());
       make_dir(s.home() + "/MORSKALE.INI");
     },
     {1, "Path/File access error"},
     {1, "Path/File access error"},
     nullptr,
     false},
    {"MORSKALE.INI naming a file as the message directory",
     [](hostile_station& s) {
       s.settings("MSGDIR=" + s.elsewhere() + "/other.txt\r\nHOMEDIR=" + s.home() + "\r\n");
     },
     // Both end before they touch a file, in the station or in the home directory.
     {1, "Path not found"},
     {1, "Path not found"},
     [](const hostile_station& s, const std::string& what) {
       EXPECT_EQ(s.file("MSGNO.FIL"), " 20 \r\n") << what;
       EXPECT_EQ(s.file("LOOKUP.IN"), crlf({rec(" Q3GGG", ".OR.USA.NA")})) << what;
       EXPECT_EQ(list_dir(s.home()), (std::vector<std::string>{"MORSKALE.INI", "msgs"})) << what;
     },
     false},
    {"HLOOKUP.BB unsorted",
     [](hostile_station& s) {
       std::vector<std::string> lines(kLookup.rbegin(), kLookup.rend());
       write_file(s.msg("HLOOKUP.BB"), crlf(lines));
     },
     kNormal, kNormal, nullptr, false},
    {"HLOOKUP.BB with empty lines",
     [](hostile_station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({"", kLookup[0], "", "", kLookup[3], ""}));
     },
     kNormal, kNormal, nullptr, false},
    {"HLOOKUP.BB with lines shorter than 7 characters",
     [](hostile_station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({"X", kLookup[0], " Q1B", "ABCDEF", kLookup[4]}));
     },
     kNormal, kNormal, nullptr, false},
    {"HLOOKUP.BB with lines without a stop",
     [](hostile_station& s) {
       write_file(s.msg("HLOOKUP.BB"),
                  crlf({kLookup[0], rec(" QX0AAA", "NOWHERE"), rec(" Q3GGG", "NO STOP")}));
     },
     kNormal, kNormal, nullptr, false},
    {"HLOOKUP.BB with LF-only line ends",
     [](hostile_station& s) {
       write_file(s.msg("HLOOKUP.BB"), kLookup[0] + "\n" + kLookup[1] + "\n");
     },
     kNormal,
     {1, "Bad file mode"},
     nullptr,
     false},
    {"LOOKUP.IN with LF-only line ends",
     [](hostile_station& s) {
       write_file(s.msg("LOOKUP.IN"), route("QX0OLD") + "\n" + route("QX1OLD") + "\n");
     },
     kNormal,
     {1, "Bad file mode"},
     nullptr,
     false},
    {"LOOKUP.IN holding 100,000 lines",
     [](hostile_station& s) {
       std::string harvest;
       for (int n = 0; n < 100000; ++n) {
         std::string call = std::string("QX") + char('0' + n % 10) + char('A' + n / 10 % 26) +
                            char('A' + n / 260 % 26) + char('A' + n / 6760);
         harvest += route(call) + "\r\n";
       }
       write_file(s.msg("LOOKUP.IN"), harvest);
     },
     kNormal, kNormal, nullptr, false},
    {"MSGNO.FIL holding garbage",
     [](hostile_station& s) { write_file(s.msg("MSGNO.FIL"), "@#!x\x01\r\n"); }, kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0AAA"), route("QX0BBB")}, {});
     },
     false},
    {"MSGNO.FIL holding 9E99",
     [](hostile_station& s) { write_file(s.msg("MSGNO.FIL"), "9E99\r\n"); },
     {1, "Overflow"},
     kNormal,
     [](const hostile_station& s, const std::string& what) {
       EXPECT_EQ(s.file("LOOKUP.IN"), crlf({rec(" Q3GGG", ".OR.USA.NA")})) << what;
     },
     false},
    {"a message that is a FIFO",
     [](hostile_station& s) {
       ASSERT_EQ(mkfifo(s.msg("BB22.MSG").c_str(), 0644), 0);
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     kRefused, kNormal, nullptr, false},
    {"a harvest that is a FIFO",
     [](hostile_station& s) {
       std::remove(s.msg("LOOKUP.IN").c_str());
       ASSERT_EQ(mkfifo(s.msg("LOOKUP.IN").c_str(), 0644), 0);
     },
     kRefused, kRefused, nullptr, false},
    {"a message that is a link to /dev/zero",
     [](hostile_station& s) {
       ASSERT_EQ(symlink("/dev/zero", s.msg("BB22.MSG").c_str()), 0);
       write_file(s.msg("BB23.MSG"), crlf({route("QX0AFT")}));
     },
     kRefused, kNormal, nullptr, false},
    {"a harvest that is a link to /dev/zero",
     [](hostile_station& s) {
       std::remove(s.msg("LOOKUP.IN").c_str());
       ASSERT_EQ(symlink("/dev/zero", s.msg("LOOKUP.IN").c_str()), 0);
     },
     kRefused, kRefused, nullptr, false},
    {"NEWADR.IN a link to a file outside the station",
     [](hostile_station& s) { link_outside(s, "NEWADR.IN"); }, kNormal, kRefused, nullptr, false},
    {"HLOOKUP.NEW a link to a file outside the station: removed, made afresh, not written through",
     [](hostile_station& s) { link_outside(s, "HLOOKUP.NEW"); }, kNormal, kNormal, nullptr, false,
     "HLOOKUP.NEW", expect_old_lookup_file_kept},
    {"MSGNO.FIL a link to a file outside the station",
     [](hostile_station& s) { link_outside(s, "MSGNO.FIL"); }, kRefused, kNormal, nullptr, false},
    {"LOOKUP.IN a link to a file outside the station",
     [](hostile_station& s) { link_outside(s, "LOOKUP.IN"); }, kRefused, kRefused, nullptr, false},
    {"MSGNO.TMP a link to a file outside the station: removed as a stale file, not written",
     [](hostile_station& s) { link_outside(s, "MSGNO.TMP"); }, kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       EXPECT_EQ(s.file("MSGNO.FIL"), " 21 \r\n") << what;
     },
     false, "MSGNO.TMP"},
    {"LOOKUP.TMP a link to a file outside the station: removed as a stale file, not written",
     [](hostile_station& s) { link_outside(s, "LOOKUP.TMP"); }, kNormal, kNormal, nullptr, false,
     "LOOKUP.TMP"},
    // Second names: a file written afresh is made new, the other name keeping its bytes; a file
    // appended to is refused, as a link is.
    {"HLOOKUP.NEW a second name of HLOOKUP.BB (a backup scheme's): both kept whole",
     [](hostile_station& s) {
       ASSERT_EQ(link(s.msg("HLOOKUP.BB").c_str(), s.msg("HLOOKUP.NEW").c_str()), 0);
     },
     kNormal, kNormal, nullptr, false, nullptr, expect_old_lookup_file_kept},
    {"HLOOKUP.NEW a second name of a file outside the station",
     [](hostile_station& s) { hard_link_outside(s, "HLOOKUP.NEW"); }, kNormal, kNormal, nullptr,
     false, nullptr, expect_old_lookup_file_kept},
    {"LOOKUP.IN a second name of a file outside the station",
     [](hostile_station& s) { hard_link_outside(s, "LOOKUP.IN"); }, kRefused, kRefused, nullptr,
     false},
    {"NEWADR.IN a second name of a file outside the station",
     [](hostile_station& s) { hard_link_outside(s, "NEWADR.IN"); }, kNormal, kRefused, nullptr,
     false},
    {"MSGNO.FIL a second name of a file outside the station",
     [](hostile_station& s) { hard_link_outside(s, "MSGNO.FIL"); }, kRefused, kNormal, nullptr,
     false},
    {"MSGNO.TMP and LOOKUP.TMP second names of files outside the station: removed, not written",
     [](hostile_station& s) {
       hard_link_outside(s, "MSGNO.TMP");
       hard_link_outside(s, "LOOKUP.TMP");
     },
     kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       EXPECT_EQ(s.file("MSGNO.FIL"), " 21 \r\n") << what;
     },
     false},
    {"MSGNO.FIL holding a negative number",
     [](hostile_station& s) { write_file(s.msg("MSGNO.FIL"), "-5 \r\n"); }, kNormal, kNormal,
     [](const hostile_station& s, const std::string& what) {
       expect_harvested(s, what, {route("QX0AAA"), route("QX0BBB")}, {});
       EXPECT_EQ(s.file("MSGNO.FIL"), " 21 \r\n") << what;
     },
     false},
};

// --- the checks every run must pass ---

// "\r\n<message> in [line N of ]module <NAME> at address XXXX:XXXX\r\n", the whole output.
bool is_report(const std::string& out, const char* message, const char* module) {
  std::string head = "\r\n" + std::string(message) + " in ";
  if (!out.starts_with(head)) return false;
  size_t at = head.size();
  if (out.compare(at, 5, "line ") == 0) {
    at = out.find(" of ", at);
    if (at == std::string::npos) return false;
    at += 4;
  }
  std::string middle = "module " + std::string(module) + " at address ";
  if (out.compare(at, middle.size(), middle) != 0) return false;
  std::string address = out.substr(at + middle.size());
  if (address.size() != 11 || address[4] != ':' || !address.ends_with("\r\n")) return false;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    if (!std::isxdigit(static_cast<unsigned char>(address[i])) || std::islower(address[i]))
      return false;
  return true;
}

void expect_outcome(const run_result& r, const outcome& want, const char* module,
                    const std::string& what) {
  EXPECT_EQ(r.status, want.status) << what << ": " << module << visible(r.out);
  if (want.status == 1)
    EXPECT_TRUE(is_report(r.out, want.report, module)) << what << ": " << visible(r.out);
  else
    EXPECT_EQ(r.out, "") << what << ": " << module;
}

// Nothing changed but the plain files directly in the home and message directories.
void expect_nothing_else_touched(const hostile_station& s, const tree& before, const tree& after,
                                 const std::string& what, const char* may_remove) {
  auto may_change = [&](const std::string& path, const tree& t) {
    if (may_remove && path == s.msg(may_remove) && !after.count(path)) return true;
    auto it = t.find(path);
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    return (it == t.end() || it->second.type == 'f') && (dir == s.home() || dir == s.msgs());
  };
  std::set<std::string> paths;
  for (const auto& [path, n] : before) paths.insert(path);
  for (const auto& [path, n] : after) paths.insert(path);
  for (const std::string& path : paths) {
    if (may_change(path, before) && may_change(path, after)) continue;
    auto a = before.find(path), b = after.find(path);
    EXPECT_TRUE(a != before.end() && b != after.end() && a->second == b->second)
        << what << ": touched " << path;
  }
}

// Every line of `lookup` is still in `now`: as it stood, as its call field, six blanks and its
// address text, or replaced by a record of the same first seven characters.
void expect_no_lookup_line_lost(const std::string& lookup, const std::string& now,
                                const std::string& what) {
  std::multiset<std::string> have;
  std::set<std::string> heads;
  for (const std::string& line : lines_of(now)) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << what << ": " << visible(line);
    have.insert(line);
    heads.insert(line.substr(0, 7));
  }
  for (const std::string& line : lines_of(lookup)) {
    size_t stop = line.find('.');
    bool kept = have.count(line) ||
                (stop != std::string::npos &&
                 (have.count(line.substr(0, 6) + std::string(6, ' ') + line.substr(stop)) ||
                  have.count(line.substr(0, 7) + std::string(6, ' ') + line.substr(stop)))) ||
                (line.size() >= 7 && heads.count(line.substr(0, 7)));
    EXPECT_TRUE(kept) << what << ": HLOOKUP.BB lost " << visible(line);
  }
  EXPECT_GE(lines_of(now).size(), lines_of(lookup).size()) << what << ": HLOOKUP.BB is shorter";
}

// The content of the plain file at `path` in the tree; none when it is not there or not a file.
std::optional<std::string> file_in(const tree& t, const std::string& path) {
  auto it = t.find(path);
  if (it == t.end() || it->second.type != 'f') return std::nullopt;
  return it->second.bytes;
}

void check_talviren(const hostile_station& s, const hostile_case& c, const run_result& r,
                    const tree& before, const tree& after) {
  const std::string what = std::string(c.what) + " (talviren)";
  expect_outcome(r, c.talviren, "TALVIREN", what);
  expect_nothing_else_touched(s, before, after, what, c.may_remove);
  const std::string old_harvest = file_in(before, s.msg("LOOKUP.IN")).value_or("");
  const std::string harvest = file_in(after, s.msg("LOOKUP.IN")).value_or("");
  ASSERT_TRUE(harvest.starts_with(old_harvest)) << what << ": LOOKUP.IN lost lines";
  ASSERT_TRUE(harvest.ends_with("\r\n") || harvest == old_harvest) << what;
  for (const std::string& line : lines_of(harvest.substr(old_harvest.size())))
    EXPECT_TRUE(line.size() >= 3 && line[0] == 'R' && line[1] == ':' && line[2] >= '0' &&
                line[2] <= '9' &&
                line.find_first_of(std::string("\n\0\x1A", 3)) == std::string::npos)
        << what << ": harvested " << visible(line.substr(0, 100));
  if (r.status != 0) {
    EXPECT_TRUE(file_in(after, s.msg("MSGNO.FIL")) == file_in(before, s.msg("MSGNO.FIL")))
        << what << ": MSGNO.FIL changed by a failed run";
  }
}

void check_morskale(const hostile_station& s, const hostile_case& c, const run_result& r,
                    const tree& before, const tree& after) {
  const std::string what = std::string(c.what) + " (morskale)";
  expect_outcome(r, c.morskale, "MORSKALE", what);
  expect_nothing_else_touched(s, before, after, what, c.may_remove);
  for (const auto& [path, n] : after) {
    if (path == s.msg("HLOOKUP.BB")) {
      EXPECT_NE(n.type, 'l') << what << ": HLOOKUP.BB is a symbolic link after the run";
    }
  }
  const std::optional<std::string> lookup = file_in(before, s.msg("HLOOKUP.BB"));
  const std::optional<std::string> now = file_in(after, s.msg("HLOOKUP.BB"));
  ASSERT_TRUE(lookup) << what;
  ASSERT_TRUE(now) << what << ": HLOOKUP.BB is missing";
  const std::optional<std::string> harvest = file_in(before, s.msg("LOOKUP.IN"));
  const std::optional<std::string> harvest_now = file_in(after, s.msg("LOOKUP.IN"));
  if (r.status != 0) {
    EXPECT_EQ(visible(*now), visible(*lookup)) << what << ": HLOOKUP.BB changed by a failed run";
    EXPECT_TRUE(harvest_now == harvest) << what << ": LOOKUP.IN changed by a failed run";
    return;
  }
  expect_no_lookup_line_lost(*lookup, *now, what);
  // What is left of the harvest is its unread tail, whole lines as they were.
  if (harvest_now) {
    EXPECT_TRUE(harvest.value_or("").ends_with(*harvest_now) &&
                (harvest_now->empty() ||
                 harvest->substr(0, harvest->size() - harvest_now->size()).ends_with("\r\n")))
        << what << ": LOOKUP.IN is not the unread tail of the harvest";
  }
}

// Builds the case's station, runs talviren and then morskale on it, and checks both runs.
void run_case(const hostile_case& c) {
  hostile_station s;
  c.build(s);
  std::string talviren = TALVIREN_PATH, morskale = MORSKALE_PATH;
  if (c.as_nobody && geteuid() == 0) {
    // The build tree may lie where the unprivileged user cannot reach it (a private checkout),
    // so the programs run from copies beside the station.
    talviren = s.outer / "talviren";
    morskale = s.outer / "morskale";
    write_file(talviren, read_file(TALVIREN_PATH).value_or(""));
    write_file(morskale, read_file(MORSKALE_PATH).value_or(""));
    chmod(talviren.c_str(), 0755);
    chmod(morskale.c_str(), 0755);
    chmod(s.outer.path.c_str(), 0755);
    for (const auto& [path, n] : tree_of(s.outer.path))
      EXPECT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << c.what << ": " << path;
  }
  tree before = tree_of(s.outer.path);
  run_result t = run_built(talviren.c_str(), s.home(), c.as_nobody);
  tree middle = tree_of(s.outer.path);
  check_talviren(s, c, t, before, middle);
  if (c.after_talviren) c.after_talviren(s, c.what);
  run_result m = run_built(morskale.c_str(), s.home(), c.as_nobody);
  check_morskale(s, c, m, middle, tree_of(s.outer.path));
  if (c.after_morskale) c.after_morskale(s, c.what);
}

TEST(Hostile, StationsThroughBothPrograms) {
  for (const hostile_case& c : kCases)
    if (!c.as_nobody) run_case(c);
}

// Root reads every file, so these cases run as the unprivileged user (uid and gid 65534).
TEST(Hostile, StationsThroughBothProgramsAsAnUnprivilegedUser) {
  if (geteuid() != 0) {
    temp_dir d;
    write_file(d / "x", "x");
    chmod((d / "x").c_str(), 0);
    if (access((d / "x").c_str(), R_OK) == 0)
      GTEST_SKIP() << "neither root nor held back by file permissions";
  }
  for (const hostile_case& c : kCases)
    if (c.as_nobody) run_case(c);
}

}  // namespace
