// floor_copy: the least a durable rewrite of the lookup file can do.
//
//   floor_copy DIR FROM TO [FROM TO ...]
//       changes to DIR, reads each FROM and writes its TO through a 64 KiB buffer, fsyncs TO and
//       closes it, then fsyncs the directory once, so that the new files and their names are on
//       stable storage.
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

// Copies `from` to `to` and brings `to` to stable storage; 0, or 1 after saying why.
int copy_durably(const char* from, const char* to) {
  int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(from);
  int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return fail(to);
  static char buffer[kBlock];
  for (;;) {
    ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0) return fail(from);
    if (r == 0) break;
    if (!write_all(out, buffer, static_cast<size_t>(r))) return fail(to);
  }
  if (::fsync(out) != 0) return fail(to);
  if (::close(out) != 0) return fail(to);
  ::close(in);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fputs("usage: floor_copy DIR FROM TO [FROM TO ...]\n", stderr);
    return 2;
  }
  if (::chdir(argv[1]) != 0) return fail(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2)
    if (copy_durably(argv[i], argv[i + 1]) != 0) return 1;
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return fail(".");
  ::close(dir);
  return 0;
}
