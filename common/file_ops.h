// file_ops.h: whole-file operations of the current directory, beside the channels.
// Names are found whatever their letter case, as open_file finds them. A failure carries the
// name it was on (see failure.h): `to` for a second name, "<from> -> <to>" for a replace.
#pragma once

#include <string>

#include "text.h"

// True when a file of that name is in the current directory now.
bool file_present(const Text& name);

// Deletes the file when it is there; raises the system's failure when it cannot be deleted.
void remove_file_if_present(const Text& name);

// Raises, changing nothing, the failure that remove_file_if_present would meet where the system
// shows it beforehand (a directory of that name, a file or directory the run may not change;
// see check_replaceable in file_system.h).
void check_removable(const Text& name);

// Gives file `from` the second name `to` (a hard link), `to` spelled as a file of that name was
// found or last seen. Returns false, changing nothing, where no second name can be made for the
// file: a file system that keeps none (a FAT stick), one that refuses them to this user (Linux's
// fs.protected_hardlinks), another drive, a file with as many names as it may have. Raises "File
// not found" without `from`, the system's failure otherwise (a `to` that exists already:
// "Path/File access error").
bool link_file(const Text& from, const Text& to);

// Makes `to` a new file holding every byte of `from`, as they stand, with the permission bits
// of `from` and, where the run may set them, its owner and group (see take_permissions_of), and
// brings it to stable storage; its name reaches stable storage with the next sync of the
// directory. A file `to`
// that is there already fails with "Path/File access error". Raises "File not found" without
// `from`, the system's failure otherwise ("Disk full" for a write the disk cut short); a copy
// that failed is deleted again.
void copy_file(const Text& from, const Text& to);

// Gives file `name` the permission bits of file `model` and, where the run may set them, its
// owner and group, on stable storage before it returns: the file that is to take `model`'s place
// keeps what readers of `model` were given (a BBS reading it through its group). Without a file
// `model`, `name` keeps what it was made with (the process's umask). An owner or group the run
// may not give (EPERM: a run that is not root) is left as it is without a failure; the
// permission bits always hold. Raises the system's failure on `model` when its permissions
// cannot be read, on `name` when they cannot be set.
void take_permissions_of(const Text& model, const Text& name);

// Puts file `from` in the place of file `to` in one atomic step (replacing it when it exists).
// Raises "File not found" without `from`, the system's failure when the rename fails.
void replace_file(const Text& from, const Text& to);

// Every byte of the file `name`, as it stands, read whole (a repair run by hand may hold a file).
// Raises "File not found" without it, "Path/File access error" for one that is not a regular
// file, the system's failure otherwise.
std::string read_whole_file(const Text& name);

// True when the file `name` holds a byte other than CR, LF and Ctrl-Z, that is more than empty
// lines; reads only as far as the first such byte. Fails as read_whole_file does.
bool file_holds_text(const Text& name);
