#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "interruption.h"

void console_write_exact(std::FILE* stream, const char* bytes, unsigned long length) {
  std::fwrite(bytes, 1, length, stream);
  std::fflush(stream);
}

bool console_asks_for_help(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

const char* console_copy_command() {
  return "cp";
}

namespace {

bool posix_error_is_console() {
  return isatty(STDERR_FILENO);
}

void posix_wait_for_key() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  console_write("\r\nHit any key to return to system");
  usleep(500 * 1000);
  termios saved;
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    // Without ICANON a read returns before Enter; VMIN 1 with VTIME 0 makes it block until one
    // byte is there.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  // Keys typed during the pause are thrown away here, so they cannot end the wait.
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  if (read(STDIN_FILENO, &key, 1) < 0) key = 0;  // a key or the end of input ends the wait
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  console_write("\r\n");
}

const console_seam kReal = {posix_error_is_console, posix_wait_for_key};

}  // namespace

const console_seam& real_console() {
  return kReal;
}

// A write that starts at or past the file size limit (ulimit -f, systemd's LimitFSIZE=) would
// end the process with SIGXFSZ, leaving no report and the run's files half made; ignored, the
// write fails with EFBIG and the run ends as on a full disk.
void console_start_streams() {
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

struct watched_signal {
  int number;
  interruption_kind kind;
  struct sigaction saved;
};

watched_signal g_watched[] = {{SIGINT, interrupted_by_sigint, {}},
                              {SIGTERM, interrupted_by_sigterm, {}},
                              {SIGHUP, interrupted_by_sighup, {}}};
bool g_watching = false;

extern "C" void mark_signal(int number) {
  for (const watched_signal& w : g_watched)
    if (w.number == number) mark_interruption(w.kind);
}

}  // namespace

// The handler is restarted after (SA_RESTART), so no call of the seam sees EINTR from it; the
// wait for the run lock looks at the mark on its own timer.
void console_watch_interruptions(bool watch) {
  if (watch == g_watching) return;
  g_watching = watch;
  for (watched_signal& w : g_watched) {
    if (!watch) {
      sigaction(w.number, &w.saved, nullptr);
      continue;
    }
    // A signal the run was started to ignore (nohup, a background job's SIGINT) stays ignored.
    if (sigaction(w.number, nullptr, &w.saved) != 0 || w.saved.sa_handler == SIG_IGN) continue;
    struct sigaction marking = {};
    marking.sa_handler = mark_signal;
    sigemptyset(&marking.sa_mask);
    marking.sa_flags = SA_RESTART;
    sigaction(w.number, &marking, nullptr);
  }
}
