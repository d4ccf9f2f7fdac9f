// power_cut.h: the fault seam's record of what a run has not yet brought to the disk, and the
// states a power cut may leave behind.
//
// While the record runs, every change the run makes through the seam is kept against the sync
// that makes it durable, as a disk that has lost power treats it:
// - a file's bytes, and its length (a cut at the first write-out or any `truncate`), are
//   durable as of the file's last sync (fsync of that file); a file the run created is empty
//   until then. Of what was written since, the disk may keep all or nothing (a part is taken as
//   nothing: the file as of its last sync).
// - a directory's entries are durable as of its last sync (fsync of the directory); the
//   creations, renames, deletions and second names (hard links) since then may each be lost.
//   Changes that touch a common name reach the disk in their order; changes of unrelated names
//   may reach it in any order, so a later one can be kept while an earlier one is lost.
// What the directory held when the record first met it counts as durable.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "file_system.h"

using file_map = std::map<std::string, std::string>;  // file name -> bytes

struct cut_state {
  std::string how;  // what the disk lost, for messages
  file_map files;   // the regular files of the directory after the cut
};

struct power_cut {
  // Empty, or what shows that the record is out of step with the disk (it must never be).
  std::string out_of_step;
  // The states the disk may show, each different from the others and from the state the
  // system's cache holds (which a crash leaves).
  std::vector<cut_state> states;
};

// Forgets every record and starts afresh: what is on the disk now counts as durable.
void start_disk_record();
void stop_disk_record();
bool disk_record_running();

// The calls of the seam while the record runs: each makes the real call and keeps what it
// changed.
int recorded_open(const char* name, open_kind kind);
long recorded_write(int fd, const void* buf, unsigned long n);
int recorded_truncate(int fd, long length);
int recorded_sync(int fd);
int recorded_close(int fd);
int recorded_rename(const char* from, const char* to);
int recorded_unlink(const char* name);
int recorded_link(const char* from, const char* to);
int recorded_chdir(const char* directory);

// The states a power cut at this moment may leave in `directory`.
power_cut power_cut_now(const std::string& directory);

// Hands a power cut from a process that ends to the one that waits for it.
void save_power_cut(const std::string& path, const power_cut& cut);
power_cut load_power_cut(const std::string& path);
