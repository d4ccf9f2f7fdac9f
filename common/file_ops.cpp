#include "file_ops.h"

#include <cerrno>
#include <vector>

#include "failure.h"
#include "file_system.h"
#include "name_index.h"

bool file_present(const Text& name) {
  return look_up_name(name).exists;
}

void remove_file_if_present(const Text& name) {
  name_lookup found = look_up_name(name);
  if (!found.exists) return;
  int r = fs.unlink(found.spelling.c_str());
  if (r < 0) fail_system_on(-r, found.spelling);
  note_file_removed(found.spelling);
}

void check_removable(const Text& name) {
  name_lookup found = look_up_name(name);
  if (!found.exists) return;
  int r = fs.check_replaceable(found.spelling.c_str());
  if (r < 0) fail_system_on(-r, found.spelling);
}

bool link_file(const Text& from, const Text& to) {
  name_lookup source = look_up_name(from);
  if (!source.exists) fail_on(kFileNotFound, source.spelling, ENOENT);
  name_lookup target = look_up_name(to);
  int r = fs.link(source.spelling.c_str(), target.spelling.c_str());
  // Tested before the general failure below, which would otherwise raise for these too.
  if (r == -EPERM || r == -EXDEV || r == -EOPNOTSUPP || r == -ENOSYS || r == -EMLINK) return false;
  if (r == -EEXIST) fail_on(kPathFileAccessError, target.spelling, EEXIST);
  if (r < 0) fail_system_on(-r, target.spelling);
  note_file_created(target.spelling);
  return true;
}

void replace_file(const Text& from, const Text& to) {
  name_lookup source = look_up_name(from);
  if (!source.exists) fail_on(kFileNotFound, source.spelling, ENOENT);
  name_lookup target = look_up_name(to);
  int r = fs.rename(source.spelling.c_str(), target.spelling.c_str());
  if (r < 0) fail_system_on(-r, source.spelling + " -> " + target.spelling);
  // Removal is noted first: if both names resolve to one spelling, the rename leaves that file in
  // place, and the opposite order would end with it noted as gone.
  note_file_removed(source.spelling);
  note_file_created(target.spelling);
}

namespace {

// Gives the open file `fd` the owner and group of `want` where the run may (a run that is not
// root may give only a group it is in, and no other owner), then its permission bits, which a
// change of owner may have cut: 0, or the negative error number of the call that failed.
int set_permissions(int fd, const file_permissions& want) {
  int r = fs.set_owner(fd, want.owner, want.group);
  if (r == -EPERM) r = fs.set_owner(fd, -1, want.group);
  if (r < 0 && r != -EPERM) return r;
  return fs.set_mode(fd, want.mode);
}

bool same_permissions(const file_permissions& a, const file_permissions& b) {
  return a.mode == b.mode && a.owner == b.owner && a.group == b.group;
}

// The permissions of the file `spelling` into `out`: false when there is no such file (a
// symbolic link that leads nowhere included); raises the system's failure otherwise.
bool permissions_of(const std::string& spelling, file_permissions& out) {
  const int r = fs.permissions(spelling.c_str(), &out);
  if (r == -ENOENT) return false;
  if (r < 0) fail_system_on(-r, spelling);
  return true;
}

}  // namespace

void take_permissions_of(const Text& model, const Text& name) {
  const name_lookup old = look_up_name(model);
  file_permissions want, have;
  if (!old.exists || !permissions_of(old.spelling, want)) return;
  const name_lookup made = look_up_name(name);
  if (!permissions_of(made.spelling, have)) fail_on(kFileNotFound, made.spelling, ENOENT);
  if (same_permissions(want, have)) return;
  const int fd = fs.open(made.spelling.c_str(), open_reading);
  if (fd < 0) fail_system_on(-fd, made.spelling);
  int r = set_permissions(fd, want);
  if (r == 0) r = fs.sync(fd);
  const int closed = fs.close(fd);
  if (r == 0) r = closed;
  if (r < 0) fail_system_on(-r, made.spelling);
}

namespace {

// What a copy between two descriptors came to: 0, or the negative error number of the call that
// failed and whether it was a read of the source.
struct copy_outcome {
  long error = 0;
  bool reading = false;
};

// Copies the bytes of descriptor `from` to descriptor `to` and syncs `to`. A write that stores
// fewer bytes than asked is a full disk (-ENOSPC).
copy_outcome copy_bytes(int from, int to) {
  // With full reads, 150000 bytes go through as 65536, 65536 and 18928; the next read gives 0 and
  // leads to the sync, whose failure counts against the target.
  std::vector<char> block(64 * 1024);
  for (;;) {
    long got = fs.read(from, block.data(), block.size());
    if (got < 0) return {got, true};
    if (got == 0) return {fs.sync(to), false};
    long put = fs.write(to, block.data(), static_cast<unsigned long>(got));
    if (put < 0) return {put, false};
    if (put < got) return {-ENOSPC, false};
  }
}

}  // namespace

void copy_file(const Text& from, const Text& to) {
  name_lookup source = look_up_name(from);
  if (!source.exists) fail_on(kFileNotFound, source.spelling, ENOENT);
  name_lookup target = look_up_name(to);
  if (target.exists) fail_on(kPathFileAccessError, target.spelling, EEXIST);
  file_permissions want;
  const bool has_permissions = permissions_of(source.spelling, want);
  int in = fs.open(source.spelling.c_str(), open_reading);
  if (in < 0) fail_system_on(-in, source.spelling);
  int out = fs.open(target.spelling.c_str(), open_writing);
  if (out < 0) {
    fs.close(in);
    fail_system_on(-out, target.spelling);
  }
  note_file_created(target.spelling);
  copy_outcome r;
  if (has_permissions) r.error = set_permissions(out, want);
  if (r.error == 0) r = copy_bytes(in, out);
  int closed_in = fs.close(in);
  int closed_out = fs.close(out);
  if (r.error == 0 && closed_out < 0) r = {closed_out, false};
  if (r.error == 0 && closed_in < 0) r = {closed_in, true};
  if (r.error == 0) return;
  if (fs.unlink(target.spelling.c_str()) == 0) note_file_removed(target.spelling);
  fail_system_on(static_cast<int>(-r.error), r.reading ? source.spelling : target.spelling);
}

namespace {

// Reads the file `name` through `block` (`size` bytes), handing what each read gave to `take`
// until it returns false or the file ends; a failure to read or close it is raised on its name.
template <typename Take>
void read_blocks(const Text& name, char* block, unsigned long size, Take take) {
  name_lookup found = look_up_name(name);
  if (!found.exists) fail_on(kFileNotFound, found.spelling, ENOENT);
  int fd = fs.open(found.spelling.c_str(), open_reading);
  if (fd < 0) fail_system_on(-fd, found.spelling);
  long error = 0;
  for (;;) {
    long got = fs.read(fd, block, size);
    if (got <= 0) {
      error = got;
      break;
    }
    if (!take(block, static_cast<size_t>(got))) break;
  }
  int closed = fs.close(fd);
  if (error == 0) error = closed;
  if (error < 0) fail_system_on(static_cast<int>(-error), found.spelling);
}

}  // namespace

std::string read_whole_file(const Text& name) {
  std::string bytes;
  std::vector<char> block(64 * 1024);
  read_blocks(name, block.data(), block.size(), [&bytes](const char* data, size_t n) {
    bytes.append(data, n);
    return true;
  });
  return bytes;
}

bool file_holds_text(const Text& name) {
  bool holds = false;
  char block[512];  // most files answer with their first byte; no allocation for a run
  read_blocks(name, block, sizeof block, [&holds](const char* data, size_t n) {
    for (size_t i = 0; i < n && !holds; ++i)
      holds = data[i] != '\r' && data[i] != '\n' && data[i] != '\x1a';
    return !holds;
  });
  return holds;
}
