// floor_copy: the least a durable rewrite of the lookup file can do.
//
//   floor_copy DIR FROM TO
//       changes to DIR, reads FROM and writes TO through a 64 KiB buffer, fsyncs TO, closes it
//       and fsyncs the directory, so that the new file and its name are on stable storage.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr size_t kBlock = 64 * 1024;

int fail(const char* what) {
  std::perror(what);
  return 1;
}

// Writes all n bytes, or returns false.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: floor_copy DIR FROM TO\n", stderr);
    return 2;
  }
  if (::chdir(argv[1]) != 0) return fail(argv[1]);
  int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(argv[2]);
  int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return fail(argv[3]);
  static char buffer[kBlock];
  for (;;) {
    ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0) return fail(argv[2]);
    if (r == 0) break;
    if (!write_all(out, buffer, static_cast<size_t>(r))) return fail(argv[3]);
  }
  if (::fsync(out) != 0) return fail(argv[3]);
  if (::close(out) != 0) return fail(argv[3]);
  ::close(in);
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return fail(".");
  ::close(dir);
  return 0;
}
