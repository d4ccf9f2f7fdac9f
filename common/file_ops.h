// file_ops.h: whole-file operations of the current directory, beside the channels.
// Names are found whatever their letter case, as open_file finds them. A failure carries the
// name it was on (see failure.h): `to` for a second name, "<from> -> <to>" for a replace.
#pragma once

#include "text.h"

// True when a file of that name is in the current directory now.
bool file_present(const Text& name);

// Deletes the file when it is there; raises the system's failure when it cannot be deleted.
void remove_file_if_present(const Text& name);

// Gives file `from` the second name `to` (a hard link), `to` spelled as a file of that name was
// found or last seen. Returns false, changing nothing, where the file system keeps no second
// names (a FAT stick); raises "File not found" without `from`, the system's failure otherwise
// (a `to` that exists already: "Path/File access error").
bool link_file(const Text& from, const Text& to);

// Puts file `from` in the place of file `to` in one atomic step (replacing it when it exists).
// Raises "File not found" without `from`, the system's failure when the rename fails.
void replace_file(const Text& from, const Text& to);
