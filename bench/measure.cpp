// measure: runs one program and reports its wall time, CPU time and peak resident memory.
//
//   measure [-C DIR] [-o FILE] -- PROGRAM [ARG...]
//
// The program runs in DIR (default: the current directory) with standard input from
// /dev/null and standard output and error to FILE (default /dev/null). One line goes to
// standard output:
//
//   wall=<seconds> user=<seconds> sys=<seconds> maxrss_kib=<KiB> status=<exit status>
//
// The wall time runs from just before the fork to the return of wait4. The peak resident
// memory is the child's ru_maxrss. Linux counts in it the child's size before the exec as
// well, which is this runner's own size: keep this runner small (it is built static).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int usage() {
  std::fputs("usage: measure [-C DIR] [-o FILE] -- PROGRAM [ARG...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* out = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (i + 1 >= argc) return usage();
    if (std::strcmp(argv[i], "-C") == 0) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0) {
      out = argv[++i];
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  char** command = argv + i;

  int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out_fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in_fd < 0 || out_fd < 0) {
    std::perror("measure: open");
    return 1;
  }

  double start = now();
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("measure: fork");
    return 1;
  }
  if (pid == 0) {
    if (dir && ::chdir(dir) != 0) _exit(126);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    ::execv(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage_of_child{};
  while (::wait4(pid, &status, 0, &usage_of_child) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 1;
    }
  }
  double wall = now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("wall=%.6f user=%.6f sys=%.6f maxrss_kib=%ld status=%d\n", wall,
              seconds(usage_of_child.ru_utime), seconds(usage_of_child.ru_stime),
              usage_of_child.ru_maxrss, code);
  return 0;
}
