// The built programs' frame: settings, directory switches, arguments and the error report.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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
    {"talviren", TALVIREN_PATH, " in line 10 of module TALVIREN at address ", "--help | --version"},
    {"morskale", MORSKALE_PATH, " in module MORSKALE at address ",
     "--help | --version | --check | --dry-run"},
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

TEST(Frame, SettingsWithOneFieldOnly) {
  for (const auto& p : kPrograms) {
    temp_dir d;
    write_file(d / "MORSKALE.INI", "MSGDIR=" + d.path + "\r\n");
    process_result r = run_process(p.path, {}, d.path);
    EXPECT_EQ(r.status, 1) << p.name;
    EXPECT_TRUE(matches(r.out, report_pattern(p, "Input past end of file")))
        << p.name << visible(r.out);
    EXPECT_EQ(list_dir(d.path), std::vector<std::string>{"MORSKALE.INI"}) << p.name;
  }
}

TEST(Frame, MissingMessageDirectoryLeavesTheRunWhereItStarted) {
  for (const auto& p : kPrograms) {
    temp_dir d;
    write_file(d / "MORSKALE.INI", "MSGDIR=" + d.path + "/nowhere\r\nHOMEDIR=" + d.path + "\r\n");
    write_file(d / "HLOOKUP.BB", "");
    process_result r = run_process(p.path, {}, d.path);
    EXPECT_EQ(r.status, 0) << p.name << visible(r.out);
    EXPECT_NE(r.err.find("Invalid directory"), std::string::npos) << p.name << r.err;
    EXPECT_FALSE(file_exists(d.path + "/nowhere")) << p.name;
  }
  temp_dir d;  // the harvester's files are then made in the directory it started in
  write_file(d / "MORSKALE.INI", "MSGDIR=/nonexistent-station-dir\r\nHOMEDIR=/\r\n");
  EXPECT_EQ(run_process(TALVIREN_PATH, {}, d.path).status, 0);
  EXPECT_EQ(visible(read_file(d / "MSGNO.FIL").value_or("")), visible(" 0 \r\n"));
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
      EXPECT_EQ(r.status, 0) << p.name << " " << dir << visible(r.out);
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
      {{"--help"}, 0, true, false},        {{"--version"}, 0, false, true},
      {{"--bogus"}, 2, false, false},      {{"--help", "--version"}, 2, false, false},
      {{"MORSKALE.INI"}, 2, false, false},
  };
  for (const auto& p : kPrograms) {
    for (const auto& c : cases) {
      station s;
      write_file(s.msg("HLOOKUP.BB"), "");
      auto before_home = list_dir(s.home()), before_msgs = list_dir(s.msgs());
      process_result r = run_process(p.path, c.args, s.home());
      std::string label = std::string(p.name) + " " + c.args[0];
      EXPECT_EQ(r.status, c.status) << label;
      if (c.help_on_out) {
        EXPECT_EQ(r.out.rfind(std::string("usage: ") + p.name + " [" + p.options + "]\n", 0), 0u)
            << label << r.out;
        EXPECT_EQ(r.err, "") << label;
      } else if (c.version_on_out) {
        EXPECT_EQ(r.out, std::string(p.name) + " " + STATION_VERSION + "\n") << label;
        EXPECT_EQ(r.err, "") << label;
      } else {
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, std::string("usage: ") + p.name + " [" + p.options +
                             "]  (a run takes no arguments)\n")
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
