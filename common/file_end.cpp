/*
 * Records a length and up to 128 bytes before it, so that a later append to the file can be
 * undone. Putting back cuts the file to that length, compares the bytes before it, rewrites them
 * only if they differ, and then syncs. A file that was absent when recorded is deleted instead.
 * Failures are raised on the file's spelling, and an open descriptor is closed before that.
 */
#include "file_end.h"

#include <algorithm>

#include "channel.h"
#include "failure.h"
#include "file_system.h"
#include "name_index.h"

namespace {

// The bytes of a file's end an append may overwrite (channel.h).
constexpr long kAppendReach = 128;

// Closes `fd` and raises the system failure `r` (negative) on `spelling`.
[[noreturn]] void fail_closing(int fd, long r, const std::string& spelling) {
  // The result of this close is dropped, so the report names the earlier failure `r`.
  fs.close(fd);
  fail_system_on(static_cast<int>(-r), spelling);
}

// Reads `length` bytes of `fd` from `from` into `bytes`, fewer when the file ends first.
void read_from(int fd, long from, long length, std::string& bytes, const std::string& spelling) {
  bytes.assign(static_cast<size_t>(length), '\0');
  long r = fs.seek(fd, from, 0);
  if (r < 0) fail_closing(fd, r, spelling);
  long got = 0;
  // A read may return fewer bytes than asked, so this goes on until the length is reached or a
  // read gives 0.
  while (got < length) {
    r = fs.read(fd, bytes.data() + got, static_cast<unsigned long>(length - got));
    if (r < 0) fail_closing(fd, r, spelling);
    if (r == 0) break;
    got += r;
  }
  bytes.resize(static_cast<size_t>(got));
}

}  // namespace

kept_file_end keep_file_end(const Text& name) {
  kept_file_end kept;
  const name_lookup found = look_up_name(name);
  if (!found.exists) return kept;
  int fd = fs.open(found.spelling.c_str(), open_reading);
  if (fd < 0) fail_system_on(-fd, found.spelling);
  kept.present = true;
  kept.length = fs.seek(fd, 0, 1);
  if (kept.length < 0) fail_closing(fd, kept.length, found.spelling);
  // A length of 1000 gives 872 and 128 bytes to read; a length of 50 gives 0 and 50 bytes.
  const long from = std::max(0L, kept.length - kAppendReach);
  read_from(fd, from, kept.length - from, kept.last_bytes, found.spelling);
  int closed = fs.close(fd);
  if (closed < 0) fail_system_on(-closed, found.spelling);
  return kept;
}

void put_back_file_end(const Text& name, const kept_file_end& kept) {
  const name_lookup found = look_up_name(name);
  if (!found.exists) return;
  if (!kept.present) {
    int r = fs.unlink(found.spelling.c_str());
    if (r < 0) fail_system_on(-r, found.spelling);
    note_file_removed(found.spelling);
    sync_current_directory();
    return;
  }
  int fd = fs.open(found.spelling.c_str(), open_updating);
  if (fd < 0) fail_system_on(-fd, found.spelling);
  const long size = fs.seek(fd, 0, 1);
  if (size < 0) fail_closing(fd, size, found.spelling);
  // Cut first, so that no appended byte is left past the kept length at any moment.
  if (size > kept.length) {
    int r = fs.truncate(fd, kept.length);
    if (r < 0) fail_closing(fd, r, found.spelling);
  }
  const long from = kept.length - static_cast<long>(kept.last_bytes.size());
  std::string now;
  read_from(fd, from, kept.length - from, now, found.spelling);
  // A tail shorter than the kept one also differs, and is then written again in full.
  if (now != kept.last_bytes) {
    long r = fs.seek(fd, from, 0);
    if (r < 0) fail_closing(fd, r, found.spelling);
    const char* bytes = kept.last_bytes.data();
    long left = static_cast<long>(kept.last_bytes.size());
    while (left > 0) {
      r = fs.write(fd, bytes, static_cast<unsigned long>(left));
      if (r < 0) fail_closing(fd, r, found.spelling);
      // Without this a write that stores nothing would repeat forever, as `left` would not shrink.
      if (r == 0) {
        fs.close(fd);
        fail_described(kDiskFull, found.spelling, "the disk is full: a write stored no byte");
      }
      bytes += r;
      left -= r;
    }
  }
  int r = fs.sync(fd);
  if (r < 0) fail_closing(fd, r, found.spelling);
  r = fs.close(fd);
  if (r < 0) fail_system_on(-r, found.spelling);
}
