// Files past 2 GiB on an append channel. Where the file-system seam's offsets (`long`) are 32
// bits wide (armhf), a file whose end they cannot hold is refused at the open, and a file that
// would grow past it is left as it was, as on a full disk; no line is ever written at a position
// cut down to a smaller one. Where `long` is 64 bits wide, every line goes at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "channel.h"
#include "failure.h"
#include "work_dir.h"

namespace {

class LargeFile : public work_dir {};

const std::string kTail = "OLD\r\n";
const int64_t kLargestOffset = std::numeric_limits<long>::max();

// A sparse file of `size` bytes: zero bytes, then kTail. False, with errno set, on a failure.
bool make_sparse_file(const std::string& path, int64_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const off_t tail_at = static_cast<off_t>(size - static_cast<int64_t>(kTail.size()));
  bool made = ftruncate(fd, tail_at) == 0 &&
              pwrite(fd, kTail.data(), kTail.size(), tail_at) == static_cast<ssize_t>(kTail.size());
  return close(fd) == 0 && made;
}

std::string bytes_at(const std::string& path, int64_t offset, size_t n) {
  std::string bytes(n, '?');
  int fd = open(path.c_str(), O_RDONLY);
  ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), n, static_cast<off_t>(offset));
  if (fd >= 0) close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return bytes;
}

int64_t size_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

struct large_case {
  const char* what;
  int64_t size;
};

const large_case kLargeCases[] = {
    {"3 bytes short of 2 GiB", (int64_t{1} << 31) - 3},  // the line would end past 2 GiB
    {"2 GiB and 5 bytes", (int64_t{1} << 31) + 5},
    {"4 GiB and 5 bytes", (int64_t{1} << 32) + 5},  // its size cut to 32 bits is 5
};

TEST_F(LargeFile, AppendGoesAtTheEndOrLeavesTheFileAsItWas) {
  const std::string path = dir_ / "NEWADR.IN";
  for (const auto& c : kLargeCases) {
    ASSERT_TRUE(make_sparse_file(path, c.size)) << c.what << ": " << std::strerror(errno);
    forget_directory_listing();
    const int failure = failure_of([] {
      open_file("NEWADR.IN", mode_append, 3);
      write_line(3, "NEW");
      close_file(3);
    });
    const int64_t new_end = c.size + 5;
    if (new_end <= kLargestOffset) {
      EXPECT_EQ(failure, 0) << c.what;
      EXPECT_EQ(size_of(path), new_end) << c.what;
      EXPECT_EQ(visible(bytes_at(path, c.size - 5, 10)), visible(kTail + "NEW\r\n")) << c.what;
    } else {
      // Refused at the open when the end is already out of reach, else the full disk's failure.
      EXPECT_EQ(failure, c.size > kLargestOffset ? failure_from_system_error(EFBIG) : kDiskFull)
          << c.what;
      EXPECT_EQ(size_of(path), c.size) << c.what;
      EXPECT_EQ(visible(bytes_at(path, c.size - 5, 5)), visible(kTail)) << c.what;
    }
    EXPECT_EQ(visible(bytes_at(path, 0, 16)), visible(std::string(16, '\0')))
        << c.what << ": bytes written near the start";
    abandon_all_channels();
    unlink(path.c_str());
  }
}

}  // namespace
