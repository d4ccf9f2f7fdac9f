// memory_file.h: one read-only file held in memory, reached through the file-system seam.
//
// While a memory_file_scope lives, `fs` is a table under which the current directory holds one
// file, `name`, whose content is `bytes` (not copied: they must outlive the scope). Opening it
// for reading, reading, seeking and closing work as on a disk, as does listing the directory;
// opening any other name fails with -ENOENT, and every entry that would change a file or the
// directory fails with -EROFS, so nothing reaches the disk. The name index is forgotten when the
// scope begins and when it ends, and the real table is put back at its end. Every descriptor
// must be closed by then (close the channels first); one left open aborts the process.
#pragma once

#include <string>
#include <string_view>

struct memory_file_scope {
  memory_file_scope(std::string name, std::string_view bytes);
  ~memory_file_scope();
  memory_file_scope(const memory_file_scope&) = delete;
  memory_file_scope& operator=(const memory_file_scope&) = delete;
};
