#include "rotation.h"

#include "channel.h"
#include "command.h"
#include "failure.h"
#include "file_ops.h"
#include "lookup_record.h"
#include "name_index.h"
#include "text.h"
#include "update_channels.h"

void remove_stale_unread_lines() {
  remove_file_if_present("LOOKUP.TMP");
}

long keep_unread_lines(int from, const Text& copy) {
  open_file(copy, mode_output, kUnreadLinesChannel);
  long copied = 0;
  try {
    while (!at_end(from)) {
      Text line = read_line(from);
      refuse_lf_line(line, from);
      write_line(kUnreadLinesChannel, line);
      copied = copied + 1;
    }
    sync_file(kUnreadLinesChannel);
  } catch (const Failure&) {
    abandon_channel(kUnreadLinesChannel);
    throw;
  }
  close_file(kUnreadLinesChannel);
  return copied;
}

void discard_unread_lines() {
  const failure_record run_failure = current_failure_record();
  try {
    remove_file_if_present("LOOKUP.TMP");
  } catch (const Failure&) {
    // The run has failed already; the next run's start deletes the copy. The run's failure
    // stays the one to name.
    restore_failure_record(run_failure);
  }
}

namespace {

// The new lookup file takes the old one's place in one step, the old one staying as the backup
// under a second name: a reader finds a whole "HLOOKUP.BB" at every moment. Returns false,
// changing nothing, where the file system keeps no second names.
bool replace_keeping_backup() {
  if (!link_file("HLOOKUP.BB", "HLOOKUP.OLD")) return false;
  try {
    replace_file("HLOOKUP.NEW", "HLOOKUP.BB");
  } catch (const Failure&) {
    // "HLOOKUP.BB" is the old file, "HLOOKUP.OLD" a second name of it.
    fail_keeping_record(kPathFileAccessError);
  }
  return true;
}

// Without second names: the backup is made by renaming, then the new file renamed into place;
// between the two, no "HLOOKUP.BB" is there. The rename's own outcome tells whether the new
// lookup file took its place; another file whose name differs only in letter case says nothing.
void rename_twice() {
  run_command("RENAME HLOOKUP.BB HLOOKUP.OLD");
  if (run_command("RENAME HLOOKUP.NEW HLOOKUP.BB") != command_done) {
    // Keep the harvest, and put the old lookup file back when its name is left empty.
    if (!file_present("HLOOKUP.BB")) run_command("RENAME HLOOKUP.OLD HLOOKUP.BB");
    fail_described(kPathFileAccessError, look_up_name("HLOOKUP.NEW").spelling,
                   "could not be renamed to HLOOKUP.BB");
  }
}

}  // namespace

void rotate_lookup_files(bool lines_left) {
  sync_file(kNewLookupChannel);
  sync_file(kLogChannel);
  // A log this run created must keep its name through a power cut that keeps the new lookup
  // file, so its entry reaches the disk before the rotation begins.
  if (channel_created_its_file(kLogChannel)) sync_current_directory();
  close_all();
  run_command("DEL HLOOKUP.OLD");
  if (!replace_keeping_backup()) rename_twice();
  sync_current_directory();
  if (lines_left)
    replace_file("LOOKUP.TMP", "LOOKUP.IN");
  else
    run_command("DEL LOOKUP.IN");
}
