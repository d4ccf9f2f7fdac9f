#include "file_ops.h"

#include <cerrno>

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

bool link_file(const Text& from, const Text& to) {
  name_lookup source = look_up_name(from);
  if (!source.exists) fail_on(kFileNotFound, source.spelling, ENOENT);
  name_lookup target = look_up_name(to);
  int r = fs.link(source.spelling.c_str(), target.spelling.c_str());
  if (r == -EPERM || r == -EXDEV || r == -EOPNOTSUPP || r == -ENOSYS) return false;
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
  note_file_removed(source.spelling);
  note_file_created(target.spelling);
}
