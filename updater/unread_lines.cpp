#include "unread_lines.h"

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
#include "interruption.h"
#include "lookup_record.h"
#include "update_channels.h"

void remove_unread_lines_left_over(const run_files& files) {
  remove_file_if_present(files.unread_lines);
}

long keep_unread_lines(const run_files& files, int harvest) {
  open_file(files.unread_lines, mode_output, kUnreadLinesChannel);
  long copied = 0;
  try {
    while (!at_end(harvest)) {
      stop_if_interrupted();
      Text line = read_line(harvest);
      refuse_lf_line(line, harvest);
      write_line(kUnreadLinesChannel, line);
      copied = copied + 1;
    }
    sync_file(kUnreadLinesChannel);
  } catch (const Failure&) {
    // Closes the copy without writing out what it holds, then rethrows: the failed run deletes
    // it.
    abandon_channel(kUnreadLinesChannel);
    throw;
  }
  close_file(kUnreadLinesChannel);
  return copied;
}

void take_harvest_permissions(const run_files& files) {
  take_permissions_of("LOOKUP.IN", files.unread_lines);
}

void put_unread_lines_in_place(const run_files& files) {
  replace_file(files.unread_lines, "LOOKUP.IN");
}

void discard_unread_lines(const run_files& files) {
  try {
    remove_file_if_present(files.unread_lines);
  } catch (const Failure&) {
    // The run has failed already; the next run's start deletes the copy.
  }
}
