/*
 * Serves one named, read-only file out of memory by putting a table of replacement calls in `fs`
 * for as long as a scope object lives. Opening the file hands out a descriptor that stands for a
 * slot in shared state; reads and seeks move that slot's position, and closing frees it. Failures
 * come back as negated errno values, and requests to change a file or directory are refused. The
 * scope's constructor fills the state before the table goes in, and its destructor expects the
 * descriptors to be closed already.
 */
#include "memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "file_system.h"
#include "name_index.h"

namespace {

// Descriptors far from those the process holds, so that a mix-up with a real one shows.
constexpr int kFirstDescriptor = 1000;
// Sizes both slot arrays, so valid descriptors run from 1000 to 1007.
constexpr int kMostOpen = 8;

struct memory_state {
  bool installed = false;
  std::string name;
  // A view, not a copy: the caller's bytes must stay alive and unchanged until the scope ends.
  std::string_view bytes;
  bool open[kMostOpen] = {};
  long pos[kMostOpen] = {};
};

memory_state g_file;

// The slot of an open descriptor, or -1.
int slot_of(int fd) {
  int slot = fd - kFirstDescriptor;
  // The range tests come before the array access: descriptor 3 gives slot -997 and stops there,
  // while 1003 gives slot 3, which counts only while open.
  return slot >= 0 && slot < kMostOpen && g_file.open[slot] ? slot : -1;
}

long file_size() {
  return static_cast<long>(g_file.bytes.size());
}

int m_open(const char* name, open_kind kind) {
  const bool reading = kind == open_reading || kind == open_reading_listed;
  if (g_file.name != name) return reading ? -ENOENT : -EROFS;
  if (!reading) return -EROFS;
  for (int slot = 0; slot < kMostOpen; ++slot) {
    if (g_file.open[slot]) continue;
    g_file.open[slot] = true;
    // A reused slot still holds the position of its last use, so each open starts again at 0.
    g_file.pos[slot] = 0;
    return kFirstDescriptor + slot;
  }
  return -EMFILE;
}

long m_read(int fd, void* buf, unsigned long n) {
  int slot = slot_of(fd);
  if (slot < 0) return -EBADF;
  long& pos = g_file.pos[slot];
  // A seek may leave the position beyond the end; returning here keeps the subtraction below from
  // going negative and turning into a huge unsigned count.
  if (pos >= file_size()) return 0;
  unsigned long count = std::min(n, static_cast<unsigned long>(file_size() - pos));
  std::memcpy(buf, g_file.bytes.data() + pos, count);
  pos += static_cast<long>(count);
  return static_cast<long>(count);
}

long m_write(int, const void*, unsigned long) {
  return -EBADF;  // no descriptor is open for writing
}

long m_seek(int fd, long offset, int from_end) {
  int slot = slot_of(fd);
  if (slot < 0) return -EBADF;
  // With 10 bytes, offset -4 from the end gives position 6; a read of 128 then returns 4 bytes,
  // and the next one 0.
  long to = from_end ? file_size() + offset : offset;
  if (to < 0) return -EINVAL;
  g_file.pos[slot] = to;
  return to;
}

int m_truncate(int fd, long) {
  return slot_of(fd) < 0 ? -EBADF : -EINVAL;  // not open for writing
}

int m_sync(int fd) {
  return slot_of(fd) < 0 ? -EBADF : 0;
}

int m_start_writeback(int fd, long, long) {
  return slot_of(fd) < 0 ? -EBADF : 0;
}

int m_close(int fd) {
  int slot = slot_of(fd);
  if (slot < 0) return -EBADF;
  g_file.open[slot] = false;
  return 0;
}

int m_rename(const char*, const char*) {
  return -EROFS;
}

int m_unlink(const char*) {
  return -EROFS;
}

int m_chdir(const char*) {
  return -ENOENT;
}

int m_list_directory(const char* directory, void (*each)(void*, const char*, bool), void* context) {
  if (std::strcmp(directory, ".") != 0) return -ENOENT;
  // The listing has exactly one entry, the name as the scope was given it.
  each(context, g_file.name.c_str(), true);
  return 0;
}

int m_link(const char*, const char*) {
  return -EROFS;
}

int m_lock_directory(const char*, long) {
  return -EROFS;
}

int m_unlock_directory(int) {
  return -EBADF;
}

int m_make_scratch_directory(const char*, char* path, unsigned long capacity) {
  if (capacity > 0) path[0] = '\0';
  return -EROFS;
}

int m_remove_directory(const char*) {
  return -ENOENT;
}

int m_modified_time(const char*, long long* seconds) {
  *seconds = 0;
  return 0;
}

long long m_clock() {
  return 0;
}

// No file here keeps permissions, an owner or a group: a new file takes what the system gives.
int m_permissions(const char*, file_permissions*) {
  return -ENOENT;
}

int m_set_mode(int, unsigned) {
  return 0;
}

int m_set_owner(int, long long, long long) {
  return 0;
}

int m_check_replaceable(const char*) {
  return -EROFS;
}

// Filled by position, so the order must follow the members of `file_system`, not the order of the
// definitions above.
const file_system kMemory = {m_open,
                             m_read,
                             m_write,
                             m_seek,
                             m_truncate,
                             m_sync,
                             m_start_writeback,
                             m_close,
                             m_rename,
                             m_unlink,
                             m_chdir,
                             m_list_directory,
                             m_link,
                             m_lock_directory,
                             m_unlock_directory,
                             m_make_scratch_directory,
                             m_remove_directory,
                             m_modified_time,
                             m_clock,
                             m_check_replaceable,
                             m_permissions,
                             m_set_mode,
                             m_set_owner};

}  // namespace

memory_file_scope::memory_file_scope(std::string name, std::string_view bytes) {
  if (g_file.installed) {
    std::fprintf(stderr, "memory_file_scope: one at a time\n");
    std::abort();
  }
  g_file = memory_state{};
  g_file.installed = true;
  g_file.name = std::move(name);
  g_file.bytes = bytes;
  // Names listed from the real directory must not answer lookups for the memory file; the
  // destructor does the same in the other direction.
  forget_directory_listing();
  fs = kMemory;
}

memory_file_scope::~memory_file_scope() {
  fs = real_file_system();
  forget_directory_listing();
  for (bool open : g_file.open)
    if (open) {
      std::fprintf(stderr, "memory_file_scope: a descriptor of the memory file is still open\n");
      std::abort();
    }
  // Clears `installed` too, which lets the next scope be made.
  g_file = memory_state{};
}
