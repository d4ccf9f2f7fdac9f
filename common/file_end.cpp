#include "file_end.h"

#include <algorithm>

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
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

namespace {

// Writes `bytes` at `from` in `fd` and syncs it; raises the system's failure on `spelling`.
void write_at(int fd, long from, const std::string& bytes, const std::string& spelling) {
  long r = fs.seek(fd, from, 0);
  if (r < 0) fail_closing(fd, r, spelling);
  const char* next = bytes.data();
  long left = static_cast<long>(bytes.size());
  while (left > 0) {
    r = fs.write(fd, next, static_cast<unsigned long>(left));
    if (r < 0) fail_closing(fd, r, spelling);
    if (r == 0) {
      fs.close(fd);
      fail_described(kDiskFull, spelling, "the disk is full: a write stored no byte");
    }
    next += r;
    left -= r;
  }
}

// Makes `rewrite` a copy of file `spelling` as `kept` found it and puts it in that file's place:
// the copy is cut to the kept length and gets the kept end, on stable storage before the replace.
void rewrite_file(const std::string& spelling, const kept_file_end& kept, const Text& rewrite) {
  remove_file_if_present(rewrite);  // a crash's
  copy_file(spelling, rewrite);
  const std::string copy = look_up_name(rewrite).spelling;
  try {
    int fd = fs.open(copy.c_str(), open_updating);
    if (fd < 0) fail_system_on(-fd, copy);
    int r = fs.truncate(fd, kept.length);
    if (r < 0) fail_closing(fd, r, copy);
    write_at(fd, kept.length - static_cast<long>(kept.last_bytes.size()), kept.last_bytes, copy);
    r = fs.sync(fd);
    if (r < 0) fail_closing(fd, r, copy);
    r = fs.close(fd);
    if (r < 0) fail_system_on(-r, copy);
    replace_file(copy, spelling);
  } catch (...) {
    // Cleans up and rethrows: the file itself is as it was.
    if (fs.unlink(copy.c_str()) == 0) note_file_removed(copy);
    throw;
  }
  sync_current_directory();
}

}  // namespace

void put_back_file_end(const Text& name, const kept_file_end& kept, const Text& rewrite) {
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
  const long from = kept.length - static_cast<long>(kept.last_bytes.size());
  std::string now;
  read_from(fd, from, kept.length - from, now, found.spelling);
  if (size < from) {
    // Cut below its kept end since: nothing the run appended is left to take back.
    int r = fs.close(fd);
    if (r < 0) fail_system_on(-r, found.spelling);
    return;
  }
  if (now != kept.last_bytes) {
    // Cutting and then writing the end back would leave, for a moment, bytes the file never
    // held: the file is written afresh instead.
    int r = fs.close(fd);
    if (r < 0) fail_system_on(-r, found.spelling);
    rewrite_file(found.spelling, kept, rewrite);
    return;
  }
  // Only appended bytes follow the kept ones: one cut takes them all back.
  if (size > kept.length) {
    int r = fs.truncate(fd, kept.length);
    if (r < 0) fail_closing(fd, r, found.spelling);
  }
  int r = fs.sync(fd);
  if (r < 0) fail_closing(fd, r, found.spelling);
  r = fs.close(fd);
  if (r < 0) fail_system_on(-r, found.spelling);
}
