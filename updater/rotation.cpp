#include "rotation.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "channel.h"
#include "command.h"
#include "failure.h"
#include "file_ops.h"
#include "file_system.h"
#include "interruption.h"
#include "name_index.h"
#include "text.h"
#include "unread_lines.h"

namespace {

// The system errors that say the run may not change a file or its directory.
bool refuses_change(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
}

// Ends the run on a lookup file or backup that the run may not delete or replace, saying why in
// a sysop's words; `why` is the system's reason (refuses_change).
[[noreturn]] void fail_unchangeable(const std::string& spelling, int why) {
  const char* words =
      why == EBUSY   ? "in use by another program, so the run may not replace or delete it"
      : why == EROFS ? "read-only, so the run may not replace or delete it"
                     : "read-only to this run (it or its directory may not be changed), so the "
                       "run may not replace or delete it";
  fail_described(kPermissionDenied, spelling, words);
}

// The reason a delete or replace of `spelling` failed with the refusal `error`: the seam's own
// look at the file, where that tells more (the read-only attribute, another program holding
// it), or `error` itself.
int reason_for_refusal(const std::string& spelling, int error) {
  const int seen = -fs.check_replaceable(spelling.c_str());
  return refuses_change(seen) ? seen : error;
}

// Puts the backup in the making in the place of the backup of the run before, which stays whole
// until then. Where the file system has no atomic replace, the old backup is deleted first.
void put_backup_in_place(const run_files& files) {
  try {
    try {
      replace_file(files.new_backup, "HLOOKUP.OLD");
    } catch (const Failure& f) {
      const int e = f.system_error;
      if (e != EEXIST && e != EOPNOTSUPP && e != ENOSYS) throw;
      remove_file_if_present("HLOOKUP.OLD");
      replace_file(files.new_backup, "HLOOKUP.OLD");
    }
  } catch (const Failure& f) {
    // A refusal is told in words; any other failure goes on as it is.
    if (refuses_change(f.system_error)) {
      const std::string backup = look_up_name("HLOOKUP.OLD").spelling;
      fail_unchangeable(backup, reason_for_refusal(backup, f.system_error));
    }
    throw;
  }
}

// Puts the new lookup file in the place of "HLOOKUP.BB" in one atomic step. Returns false,
// changing nothing, where the file system has no atomic replace: its rename refuses to put a
// file over an existing one. A refusal to change "HLOOKUP.BB" is told in words; any other
// failure is "Path/File access error".
bool replace_lookup_file(const run_files& files) {
  try {
    replace_file(files.new_lookup, "HLOOKUP.BB");
  } catch (const Failure& f) {
    const int e = f.system_error;
    if (e == EEXIST || e == EOPNOTSUPP || e == ENOSYS) return false;
    if (refuses_change(e)) {
      const std::string lookup = look_up_name("HLOOKUP.BB").spelling;
      fail_unchangeable(lookup, reason_for_refusal(lookup, e));
    }
    fail_as(kPathFileAccessError, f);
  }
  return true;
}

// Without an atomic replace: the old lookup file goes (the backup holds it), then the new one is
// renamed into its place; between the two, no "HLOOKUP.BB" is there. The rename's own outcome
// tells whether the new lookup file took its place; another file whose name differs only in
// letter case says nothing.
void delete_then_rename(const run_files& files) {
  delete_file("HLOOKUP.BB");
  if (rename_file(files.new_lookup, "HLOOKUP.BB") != command_done) {
    // Keep the harvest, and put the old lookup file back when its name is left empty.
    if (!file_present("HLOOKUP.BB")) rename_file("HLOOKUP.OLD", "HLOOKUP.BB");
    fail_described(kPathFileAccessError, look_up_name(files.new_lookup).spelling,
                   "could not be renamed to HLOOKUP.BB");
  }
}

// The backup of the current lookup file: a second name of it where one can be made (the old
// file is never copied), otherwise a copy brought to stable storage. It is made under a name of
// its own and then takes the place of the old backup, so "HLOOKUP.OLD" is at every moment the
// old backup or the new one, whole; and it is on stable storage with its name before the new
// file takes the old one's place.
// Without an old backup, and with `say_no_backup`, the command that would delete it says there is
// none ("File not found", as on a station's first run).
void make_backup(const run_files& files, bool say_no_backup) {
  if (say_no_backup && !file_present("HLOOKUP.OLD")) delete_file("HLOOKUP.OLD");
  if (!link_file("HLOOKUP.BB", files.new_backup)) copy_file("HLOOKUP.BB", files.new_backup);
  try {
    put_backup_in_place(files);
  } catch (...) {
    // Cleans up and rethrows: the old backup stays, and the new one in the making goes.
    try {
      remove_file_if_present(files.new_backup);
    } catch (const Failure&) {
      // The run has failed already; the next run's start deletes it.
    }
    throw;
  }
  sync_current_directory();
}

}  // namespace

void check_lookup_files_replaceable(bool with_harvest) {
  for (const char* name : {"HLOOKUP.BB", "HLOOKUP.OLD", "LOOKUP.IN"}) {
    if (!with_harvest && std::string_view(name) == "LOOKUP.IN") continue;
    const name_lookup found = look_up_name(name);
    if (!found.exists) continue;
    const int r = fs.check_replaceable(found.spelling.c_str());
    if (r == 0) continue;
    if (refuses_change(-r)) fail_unchangeable(found.spelling, -r);
    fail_system_on(-r, found.spelling);
  }
}

void prepare_lookup_file_replacement(const run_files& files) {
  stop_if_interrupted();
  check_lookup_files_replaceable(false);
  remove_file_if_present(files.new_backup);
}

void discard_new_lookup_file(const run_files& files) {
  try {
    if (file_present("HLOOKUP.BB")) remove_file_if_present(files.new_lookup);
  } catch (const Failure&) {
    // The run has failed already; the next run writes the new lookup file afresh.
  }
}

void put_new_lookup_file_in_place(const run_files& files, bool& replaced, bool say_no_backup) {
  take_permissions_of("HLOOKUP.BB", files.new_lookup);
  make_backup(files, say_no_backup);
  if (!replace_lookup_file(files)) delete_then_rename(files);
  replaced = true;
  sync_current_directory();
}

void rotate_lookup_files(const run_files& files, bool lines_left, bool& replaced) {
  if (lines_left) take_harvest_permissions(files);
  put_new_lookup_file_in_place(files, replaced, true);
  if (lines_left)
    put_unread_lines_in_place(files);
  else
    delete_file("LOOKUP.IN");
}
