// floor_scan: the least a message scan can do, as plain system calls.
//
//   floor_scan DIR probe
//       2622 probe opens (BB1.MSG, BB26.MSG, ... BB65526.MSG), then one open of every name
//       from BB0.MSG to BB65536.MSG: the work of a run with no stored number and no message.
//   floor_scan DIR scan FIRST LAST MISSES [lower] [listed]
//       for every message FIRST..LAST an open, one read of its head (up to 16 KiB) and a
//       close, then MISSES opens of the names after LAST. "lower" spells the names bb<n>.msg.
//       "listed" reads the directory's listing once first, to its end, keeping nothing: the
//       one listing a program needs that finds names in any letter case, which a floor that
//       knows each name's spelling beforehand never makes.
//
// It changes to DIR first and exits 0; a failed open is expected and not reported.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLastNumber = 65536;
constexpr int kProbeStep = 25;
constexpr size_t kHeadBlock = 16 * 1024;

bool g_lower = false;

void name_of(long n, char* out, size_t size) {
  std::snprintf(out, size, g_lower ? "bb%ld.msg" : "BB%ld.MSG", n);
}

// One open of message n; with `read_head`, one read of its head. True when it exists.
bool visit(long n, bool read_head) {
  static char buffer[kHeadBlock];
  char name[32];
  name_of(n, name, sizeof name);
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (read_head && ::read(fd, buffer, sizeof buffer) < 0) std::perror(name);
  ::close(fd);
  return true;
}

int usage() {
  std::fputs(
      "usage: floor_scan DIR probe | floor_scan DIR scan FIRST LAST MISSES [lower] [listed]\n",
      stderr);
  return 2;
}

// Reads the current directory's listing to its end.
void read_listing() {
  DIR* d = ::opendir(".");
  if (!d) {
    std::perror(".");
    return;
  }
  while (::readdir(d)) {
  }
  ::closedir(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  if (::chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (std::strcmp(argv[2], "probe") == 0 && argc == 3) {
    for (long p = 1; p <= kLastNumber; p += kProbeStep) visit(p, false);
    for (long m = 0; m <= kLastNumber; ++m) visit(m, false);
    return 0;
  }
  if (std::strcmp(argv[2], "scan") == 0 && argc >= 6 && argc <= 8) {
    long first = std::atol(argv[3]);
    long last = std::atol(argv[4]);
    long misses = std::atol(argv[5]);
    bool listed = false;
    for (int i = 6; i < argc; ++i) {
      if (std::strcmp(argv[i], "lower") == 0)
        g_lower = true;
      else if (std::strcmp(argv[i], "listed") == 0)
        listed = true;
      else
        return usage();
    }
    if (listed) read_listing();
    for (long m = first; m <= last; ++m) visit(m, true);
    for (long m = last + 1; m <= last + misses; ++m) visit(m, false);
    return 0;
  }
  return usage();
}
