// file_end.h: the end of a file, kept before a run appends to it and put back when the run fails.
//
// Appending begins at the first Ctrl-Z among a file's last 128 bytes, or at its end (channel.h),
// so an append can change only those bytes and what follows them: whether the file is there,
// its length and its last 128 bytes are all that is kept, and all that putting it back needs.
#pragma once

#include <string>

#include "text.h"

// A file's end as it stood.
struct kept_file_end {
  bool present = false;    // the file was there
  long length = 0;         // its length then
  std::string last_bytes;  // its last min(length, 128) bytes
};

// The end of file `name` of the current directory (letter case disregarded), read without a
// change to the file; a missing file is kept as missing, which the name index tells without a
// system call. Raises the system's failure on the file.
kept_file_end keep_file_end(const Text& name);

// Puts file `name` back as `kept` found it and brings that to stable storage before it returns,
// so that whenever the run stops the file is what it was before the put-back or what `kept`
// found, never a mix: a file that was missing is deleted, and the directory synced, when it is
// there now; a file that still begins with its kept bytes (the run only appended) is cut to its
// length in one step and synced; any other (an append that wrote over a Ctrl-Z) is written
// afresh as `rewrite` (its bytes up to the kept end, then the kept end; the file's permissions,
// owner and group; synced), which then takes its place in one step, and the directory is synced.
// A file gone since is left gone, one cut below its kept end since is left as it is. Nothing but a
// sync is made when the file holds what was kept. The file must not be open on a channel. Raises
// the system's failure on the file; a failed rewrite is deleted again.
void put_back_file_end(const Text& name, const kept_file_end& kept, const Text& rewrite);
