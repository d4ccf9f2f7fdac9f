// command.h: the small command interpreter that stands in for the station's command processor.
//
// A command line is carried out inside the program, never by a shell, so nothing in a name read
// from the settings file can run anything. It knows three commands, in any letter case:
//   "CD dir"          enters dir (the rest of the line after one blank, verbatim); a directory
//                     that cannot be entered changes nothing ("Invalid directory")
//   "DEL name"        deletes the file (letter case disregarded) ("File not found")
//   "RENAME old new"  renames old to new, only when old exists and new does not; never
//                     overwrites ("Duplicate file name or file not found")
// Anything else: "Bad command or file name". Complaints go to standard error; the caller is
// not told of them, as a batch command's outcome is never examined.
#pragma once

#include "text.h"

enum command_outcome {
  command_done,
  command_invalid_directory,
  command_file_not_found,
  command_duplicate_or_not_found,
  command_unknown,
};

// Carries out one command line. Fails with "Illegal function call" when it is longer than 124
// characters. Returns the outcome so that the programs' own checks and tests can see it.
command_outcome run_command(const Text& line);

// "DEL name" without its command line: deletes the file `name` (letter case disregarded), or says
// "File not found" on standard error when it is not there or cannot be deleted. Raises nothing.
command_outcome delete_file(const Text& name);

// "RENAME from to" without its command line: renames `from` to `to` (letter case disregarded) only
// when `from` is there and `to` is not, never overwriting; otherwise says "Duplicate file name or
// file not found" on standard error. Raises nothing.
command_outcome rename_file(const Text& from, const Text& to);

// Enters `directory` as "CD directory" does, without a word on standard error: 0, or the
// system's error number (an errno value) when it cannot be entered, and then nothing has
// changed. Fails as run_command does when "CD " + directory is longer than 124 characters.
int enter_directory(const Text& directory);
