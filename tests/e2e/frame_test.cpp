// The built programs' frame: settings, directory switches, arguments and the error report.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>

#include "program_start.h"
#include "station_dir.h"

namespace {

struct program_case {
  const char* name;
  const char* path;
  const char* report_head;  // what the report says before the address, after the message
  const char* options;      // as the usage line lists them
};

const program_case kPrograms[] = {
    {"talviren", TALVIREN_PATH, " in line 10 of module TALVIREN at address ",
     "--help | --version | --dry-run"},
    {"morskale", MORSKALE_PATH, " in module MORSKALE at address ",
     "--help | --version | --check | --dry-run | --sort | --find WHAT | --stale DAYS | --prune "
     "DAYS"},
};

std::string report_pattern(const program_case& p, const std::string& message) {
  return "\r\n" + message + p.report_head + "[0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

TEST(Frame, MissingSettingsFileEndsWithTheReportAndTouchesNothing) {
  for (const auto& p : kPrograms) {
    temp_dir d;
    process_result r = run_process(p.path, {}, d.path);
    EXPECT_EQ(r.status, 1) << p.name;
    EXPECT_TRUE(matches(r.out, report_pattern(p, "File not found"))) << p.name << visible(r.out);
    EXPECT_TRUE(list_dir(d.path).empty()) << p.name;
  }
}

// A small station: two messages, a lookup file, no counter yet.
struct first_day_station : station {
  first_day_station() {
    write_file(msg("BB1.MSG"), "R:240101/1200Z @:QX0ABC.#SOCAL.CA.USA.NA\r\n\r\ntext\r\n");
    write_file(msg("BB2.MSG"), "R:240101/1300Z @:QX1DEF.AZ.USA.NA\r\n\r\ntext\r\n");
    write_file(msg("HLOOKUP.BB"), crlf({" Q0AAA      .CA.USA.NA"}));
  }
  // The two lines of the MORSKALE.INI the station was made with.
  std::pair<std::string, std::string> settings_lines() const {
    const std::vector<std::string> lines = lines_of(*read_file(home() + "/MORSKALE.INI"));
    return {lines.at(0), lines.at(1)};
  }
  void settings(const std::string& bytes) const { write_file(home() + "/MORSKALE.INI", bytes); }
};

// Every file of a directory with its bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : list_dir(dir))
    files[name] = read_file(dir + "/" + name).value_or("");
  return files;
}

struct program_run {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  const char* module_report;  // the report after its message
};

const program_run kRuns[] = {
    {"talviren", TALVIREN_PATH, {}, " in line 20 of module TALVIREN at address 1A01:0014\r\n"},
    {"morskale", MORSKALE_PATH, {}, " in module MORSKALE at address 2B02:0014\r\n"},
    {"morskale --dry-run",
     MORSKALE_PATH,
     {"--dry-run"},
     " in module MORSKALE at address 2B02:0014\r\n"
     "dry run: a run would fail here; nothing was changed\n"},
};

// A message directory that cannot be entered ends every run with "Path not found" and status 1,
// names the directory as MORSKALE.INI gives it on standard error, and creates, changes and
// deletes nothing, in the station or in the directory the run started in.
TEST(Frame, AMessageDirectoryThatCannotBeEnteredEndsTheRunTouchingNothing) {
  struct settings_case {
    const char* what;
    // MORSKALE.INI from its two usual lines, and what standard error says after "<program>: ".
    std::function<std::string(const std::string& msgdir, const std::string& homedir)> settings;
    std::function<std::string(const std::string& msgdir)> err;
  };
  const auto value = [](const std::string& line) { return line.substr(line.find('=') + 1); };
  const settings_case cases[] = {
      {"a typo",
       [&](const std::string& m, const std::string& h) {
         return m.substr(0, m.size() - 4) + "mial\r\n" + h + "\r\n";
       },
       [&](const std::string& m) {
         return value(m.substr(0, m.size() - 4)) +
                "mial: no such directory (MSGDIR in MORSKALE.INI)";
       }},
      {"an empty MSGDIR=",
       [](const std::string&, const std::string& h) { return "MSGDIR=\r\n" + h + "\r\n"; },
       [](const std::string&) {
         return std::string("no message directory: MSGDIR in MORSKALE.INI is empty");
       }},
      {"quotation marks around the path",
       [&](const std::string& m, const std::string& h) {
         return "MSGDIR=\"" + value(m) + "\"\r\n" + h + "\r\n";
       },
       [&](const std::string& m) {
         return "\"" + value(m) + "\": no such directory (MSGDIR in MORSKALE.INI)";
       }},
      {"a section line first",
       [](const std::string& m, const std::string& h) {
         return "[paths]\r\n" + m + "\r\n" + h + "\r\n";
       },
       [](const std::string&) {
         return std::string("[paths]: no such directory (the first line of MORSKALE.INI)");
       }},
      {"a comment line first",
       [](const std::string& m, const std::string& h) {
         return "; station lookup\n" + m + "\n" + h + "\n";
       },
       [](const std::string&) {
         return std::string("; station lookup: no such directory (the first line of MORSKALE.INI)");
       }},
      {"a share that is not mounted",
       [&](const std::string& m, const std::string& h) {
         return m.substr(0, m.size() - 4) + "share" + m.substr(m.size() - 5, 1) + "mail\r\n" + h +
                "\r\n";
       },
       [&](const std::string& m) {
         return value(m.substr(0, m.size() - 4)) + "share" + m.substr(m.size() - 5, 1) +
                "mail: no such directory (MSGDIR in MORSKALE.INI)";
       }},
  };
  for (const settings_case& c : cases) {
    for (const program_run& p : kRuns) {
      first_day_station s;
      const auto [msgdir, homedir] = s.settings_lines();
      s.settings(c.settings(msgdir, homedir));
      ASSERT_EQ(symlink("/nonexistent-station-share", (s.home() + "/share").c_str()), 0);
      age(s);
      const station_snapshot before = snapshot_of(s);
      process_result r = run_process(p.path, p.args, s.home());
      const std::string what = std::string(c.what) + ", " + p.name;
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(visible(r.out),
                visible(in_program_line_ends(std::string("\r\nPath not found") + p.module_report)))
          << what;
      EXPECT_EQ(r.err, in_program_line_ends(std::string(p.args.empty() ? p.name : "morskale") +
                                            ": " + c.err(msgdir) + "\n"))
          << what;
      EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << what;
    }
  }
}

// "MORSKALE.INI" as editors save it: with CR LF, LF or CR line ends, with or without an end
// after its last line, with a UTF-8 byte-order mark. Each gives the station the CR LF file gives,
// run for run.
TEST(Frame, EveryFormOfTheSettingsFileGivesTheSameStation) {
  struct form {
    const char* what;
    std::function<std::string(const std::string&, const std::string&)> bytes;
  };
  const form forms[] = {
      {"CR LF", [](const std::string& a, const std::string& b) { return a + "\r\n" + b + "\r\n"; }},
      {"LF", [](const std::string& a, const std::string& b) { return a + "\n" + b + "\n"; }},
      {"CR", [](const std::string& a, const std::string& b) { return a + "\r" + b + "\r"; }},
      {"CR LF, no end after the last line",
       [](const std::string& a, const std::string& b) { return a + "\r\n" + b; }},
      {"LF, no end after the last line",
       [](const std::string& a, const std::string& b) { return a + "\n" + b; }},
      {"CR, no end after the last line",
       [](const std::string& a, const std::string& b) { return a + "\r" + b; }},
      {"a byte-order mark, CR LF",
       [](const std::string& a, const std::string& b) {
         return "\xEF\xBB\xBF" + a + "\r\n" + b + "\r\n";
       }},
      {"a byte-order mark, LF, no end",
       [](const std::string& a, const std::string& b) { return "\xEF\xBB\xBF" + a + "\n" + b; }},
      {"LF, blank lines, a comment and a Ctrl-Z after",
       [](const std::string& a, const std::string& b) {
         return a + "\n" + b + "\n\n; kept for later\n\x1a";
       }},
      {"CR LF, then LF",
       [](const std::string& a, const std::string& b) { return a + "\r\n" + b + "\n"; }},
  };
  std::map<std::string, std::string> want_msgs, want_home;
  std::string want_err;
  for (const form& f : forms) {
    first_day_station s;
    const auto [msgdir, homedir] = s.settings_lines();
    s.settings(f.bytes(msgdir, homedir));
    const std::string settings_file = *read_file(s.home() + "/MORSKALE.INI");
    std::string err;
    for (const char* program : {TALVIREN_PATH, MORSKALE_PATH, TALVIREN_PATH}) {
      process_result r = run_process(program, {}, s.home());
      EXPECT_EQ(r.status, 0) << f.what << ": " << program << visible(r.out) << r.err;
      err += r.err;
    }
    std::map<std::string, std::string> home = files_of(s.home());
    EXPECT_EQ(home["MORSKALE.INI"], settings_file) << f.what;
    home.erase("MORSKALE.INI");
    if (want_msgs.empty()) {  // the CR LF file
      want_msgs = files_of(s.msgs());
      want_home = home;
      want_err = err;
      ASSERT_EQ(want_msgs.count("NEWADR.IN"), 1u);
      continue;
    }
    EXPECT_EQ(files_of(s.msgs()), want_msgs) << f.what;
    EXPECT_EQ(home, want_home) << f.what;
    EXPECT_EQ(err, want_err) << f.what;
  }
}

// A settings file that truly holds fewer than two lines ends the run as it always has, with
// "Input past end of file", and says what it found; nothing is touched.
TEST(Frame, ASettingsFileOfOneLineEndsTheRunSayingWhatItFound) {
  const std::function<std::string(const std::string&)> forms[] = {
      [](const std::string& a) { return a + "\r\n"; },
      [](const std::string& a) { return a + "\n"; },
      [](const std::string& a) { return a + "\r"; },
      [](const std::string& a) { return a; },
      [](const std::string& a) { return "\xEF\xBB\xBF" + a + "\n"; },
      [](const std::string& a) { return a + "\n   "; },
  };
  for (const auto& form : forms) {
    for (const program_case& p : kPrograms) {
      first_day_station s;
      s.settings(form(s.settings_lines().first));
      const std::string what = visible(*read_file(s.home() + "/MORSKALE.INI")) + ", " + p.name;
      age(s);
      const station_snapshot before = snapshot_of(s);
      process_result r = run_process(p.path, {}, s.home());
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_TRUE(matches(r.out, report_pattern(p, "Input past end of file")))
          << what << visible(r.out);
      EXPECT_EQ(r.err, in_program_line_ends(std::string(p.name) +
                                            ": MORSKALE.INI: ends before its second line, the home "
                                            "directory (found one line)\n"))
          << what;
      EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << what;
    }
  }
}

TEST(Frame, DirectoryNamesNeverRunAnything) {
  const char* const hostile[] = {"$(touch PWNED)",   "`touch PWNED`",   "x; touch PWNED",
                                 "x && touch PWNED", "x | touch PWNED", "x\ntouch PWNED"};
  for (const auto& p : kPrograms) {
    for (const char* dir : hostile) {
      temp_dir d;
      write_file(d / "MORSKALE.INI", std::string("MSGDIR=") + dir + "\r\nHOMEDIR=" + dir + "\r\n");
      write_file(d / "HLOOKUP.BB", "");
      process_result r = run_process(p.path, {}, d.path);
      EXPECT_EQ(r.status, 1) << p.name << " " << dir << visible(r.out);  // no such directory
      EXPECT_FALSE(file_exists(d / "PWNED")) << p.name << " " << dir;
      EXPECT_FALSE(file_exists("/tmp/PWNED")) << p.name << " " << dir;
    }
  }
}

TEST(Frame, ArgumentsOtherThanNoneTouchNoFile) {
  struct argument_case {
    std::vector<std::string> args;
    int status;
    bool help_on_out;  // the usage text on standard output, nothing on standard error
    bool version_on_out;
  };
  const argument_case cases[] = {
      {{"--help"}, 0, true, false},
      {{"-h"}, 0, true, false},
      {{"--version"}, 0, false, true},
      {{"--bogus"}, 2, false, false},
      {{"--help", "--version"}, 2, false, false},
      {{"MORSKALE.INI"}, 2, false, false},
  };
  // The usage text comes in the system's line ends: CR LF from the Windows programs.
  const char* const help_line_end = std::getenv("STATION_WINE_PROGRAMS") ? "\r\n" : "\n";
  for (const auto& p : kPrograms) {
    for (const auto& c : cases) {
      station s;
      write_file(s.msg("HLOOKUP.BB"), "");
      auto before_home = list_dir(s.home()), before_msgs = list_dir(s.msgs());
      process_result r = run_process(p.path, c.args, s.home());
      std::string label = std::string(p.name) + " " + c.args[0];
      EXPECT_EQ(r.status, c.status) << label;
      if (c.help_on_out) {
        EXPECT_EQ(r.out.rfind(
                      std::string("usage: ") + p.name + " [" + p.options + "]" + help_line_end, 0),
                  0u)
            << label << r.out;
        EXPECT_EQ(r.err, "") << label;
      } else if (c.version_on_out) {
        EXPECT_EQ(r.out, in_program_line_ends(std::string(p.name) + " " + STATION_VERSION + "\n"))
            << label;
        EXPECT_EQ(r.err, "") << label;
      } else {
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, in_program_line_ends(std::string("usage: ") + p.name + " [" + p.options +
                                              "]  (a run takes no arguments)\n"))
            << label;
      }
      EXPECT_EQ(list_dir(s.home()), before_home) << label;
      EXPECT_EQ(list_dir(s.msgs()), before_msgs) << label;
    }
  }
}

// Runs `path` in `cwd` on a pseudo-terminal, answers the key prompt, returns what it printed.
std::string run_on_terminal(const char* path, const std::string& cwd, int* status) {
  int master = -1;
  termios raw_output{};
  cfmakeraw(&raw_output);  // bytes arrive as written, with no CR added before an LF
  raw_output.c_lflag |= ECHO | ICANON | ISIG;  // but a line-mode, echoing terminal for input
  pid_t pid = forkpty(&master, nullptr, &raw_output, nullptr);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    exec_program(path);
    _exit(127);
  }
  std::string out;
  int rounds_since_key = -1;  // -1: no key sent yet
  for (int rounds = 0; rounds < 400; ++rounds) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) {  // the program has ended and closed the terminal
        int st = 0;
        waitpid(pid, &st, 0);
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        close(master);
        return out;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    // The key goes in once the program waits for it: the prompt is out and the terminal's echo
    // is off. A slow program (a loaded machine, an emulator) may still discard it as typed
    // ahead, so while the wait goes on with echo off the key is sent again a second later.
    termios now{};
    if (out.find("Hit any key to return to system") != std::string::npos &&
        (rounds_since_key < 0 || rounds_since_key >= 20) && tcgetattr(master, &now) == 0 &&
        (now.c_lflag & ECHO) == 0) {
      if (write(master, "k", 1) != 1) break;
      rounds_since_key = 0;
    } else if (rounds_since_key >= 0) {
      ++rounds_since_key;
    }
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      // What the program wrote last may still wait in the terminal.
      char buf[256];
      ssize_t n;
      while (poll(&pfd, 1, 100) > 0 && (n = read(master, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
      close(master);
      return out;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  *status = -1;
  return out;
}

TEST(Frame, OnATerminalTheReportWaitsForAKey) {
  temp_dir d;
  int status = 0;
  std::string out = run_on_terminal(MORSKALE_PATH, d.path, &status);
  EXPECT_EQ(status, 1) << visible(out);
  EXPECT_NE(out.find("File not found in module MORSKALE at address "), std::string::npos)
      << visible(out);
  const std::string prompt = "\r\nHit any key to return to system";
  size_t at = out.find(prompt);
  ASSERT_NE(at, std::string::npos) << visible(out);
  EXPECT_EQ(out.substr(at + prompt.size()), "\r\n") << visible(out);  // no echo of the key
}

}  // namespace
