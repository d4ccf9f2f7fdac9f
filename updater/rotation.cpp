#include "rotation.h"

#include "channel.h"
#include "command.h"
#include "failure.h"
#include "file_ops.h"
#include "name_index.h"
#include "text.h"

void discard_unread_lines(const run_files& files) {
  try {
    remove_file_if_present(files.unread_lines);
  } catch (const Failure&) {
    // The run has failed already; the next run's start deletes the copy.
  }
}

namespace {

// The new lookup file takes the old one's place in one step, the old one staying as the backup
// under a second name: a reader finds a whole "HLOOKUP.BB" at every moment. Returns false,
// changing nothing, where the file system keeps no second names.
bool replace_keeping_backup(const run_files& files) {
  if (!link_file("HLOOKUP.BB", "HLOOKUP.OLD")) return false;
  try {
    replace_file(files.new_lookup, "HLOOKUP.BB");
  } catch (const Failure& f) {
    // "HLOOKUP.BB" is the old file, "HLOOKUP.OLD" a second name of it.
    fail_as(kPathFileAccessError, f);
  }
  return true;
}

// Without second names: the backup is made by renaming, then the new file renamed into place;
// between the two, no "HLOOKUP.BB" is there. The rename's own outcome tells whether the new
// lookup file took its place; another file whose name differs only in letter case says nothing.
void rename_twice(const run_files& files) {
  run_command("RENAME HLOOKUP.BB HLOOKUP.OLD");
  if (run_command("RENAME " + files.new_lookup + " HLOOKUP.BB") != command_done) {
    // Keep the harvest, and put the old lookup file back when its name is left empty.
    if (!file_present("HLOOKUP.BB")) run_command("RENAME HLOOKUP.OLD HLOOKUP.BB");
    fail_described(kPathFileAccessError, look_up_name(files.new_lookup).spelling,
                   "could not be renamed to HLOOKUP.BB");
  }
}

}  // namespace

void rotate_lookup_files(const run_files& files, bool lines_left, bool& replaced) {
  run_command("DEL HLOOKUP.OLD");
  if (!replace_keeping_backup(files)) rename_twice(files);
  replaced = true;
  sync_current_directory();
  if (lines_left)
    replace_file(files.unread_lines, "LOOKUP.IN");
  else
    run_command("DEL LOOKUP.IN");
}
