// name_index.h: file names of the current directory, found whatever their letter case.
//
// The current directory is listed once, on the first lookup after a switch, into a vector sorted
// by the names with their ASCII letters folded, searched by halves: for each name as spelled on
// disk, whether the file is there and whether the listing showed it as a regular file. A lookup
// costs the logarithm of the directory's size whatever names it holds. The files the
// program itself creates, renames and deletes keep it current, so no lookup lists the directory
// again. A lookup that needs a directory that could not be listed fails with the failure the
// listing met.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct name_lookup {
  bool exists;           // a file of that name (letter case disregarded) is there now
  std::string spelling;  // its name on disk; for a missing file, the name to create it under
  // The directory's listing showed that file as a regular file (not a link); not for files made
  // since. Such a file may be opened with open_reading_listed (file_system.h).
  bool listed_regular = false;
};

// Looks `name` up in the current directory. An existing file spelled exactly as asked wins;
// otherwise the first match in byte order. A missing file takes the spelling a file of that
// name had when the directory was first listed, otherwise `name` itself. Names with a
// directory part (name_has_directory) are taken as they stand and not looked up. Raises the
// listing's failure when it could not be made.
name_lookup look_up_name(const std::string& name);

// Keeps the index current after the program's own changes (no effect on names with a directory).
void note_file_created(const std::string& spelling);
void note_file_removed(const std::string& spelling);

// The first of `names` whose file is there now (letter case disregarded) as the disk itself
// tells, or names.size() when none is: look_up_name answers from the listing, and a listing
// taken while the station makes files may lack a file that was made before a later one it
// holds. Up to 16 names are each tried with an open, as spelled and in lower case; more are
// looked up in a fresh listing of the directory, which holds every file made before it began,
// for the first 4 such calls after a switch to the directory, and tried with opens after that.
// A file found is in the index from then on. Raises the system's failure when the disk cannot
// tell.
size_t first_file_there(const std::vector<std::string>& names);

// Calls `each` with the name, as spelled on disk, of every file of the current directory that
// the index holds as there (the listing, with the program's own changes since), in the order of
// the names with letter case folded. Raises the
// listing's failure when it could not be made.
void for_each_file_there(const std::function<void(std::string_view)>& each);

// Forgets the listing; the next lookup lists the (new) current directory again.
void forget_directory_listing();

// The current directory as a failure names it: as the last successful "CD" named it, "." (the
// directory the run started in) before that or after `name_current_directory(".")`.
const std::string& current_directory_name();
void name_current_directory(const std::string& name);

// True when the two names are equal with ASCII letter case disregarded.
bool same_file_name(std::string_view a, std::string_view b);
