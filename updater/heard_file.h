// heard_file.h: "HEARD.DAT", when each call of the lookup file was first and last heard.
//
// One CR LF line per call of "HLOOKUP.BB", in its order: the call field as the lookup file has
// it in seven characters (a six-character field and a blank), a blank, the day the call was first
// heard, a blank, the day it was last heard, and optionally a blank and "keep" (a call that
// --prune never removes):
//   " W6ABC  2026-11-02 2026-12-30"
//   " N0CALL 2025-01-09 2026-12-30 keep"
// A sysop reads it; a BBS never needs it. It follows the lookup file: written after "HLOOKUP.BB"
// is in place, it never fails a run or holds one up, and a crash between the two leaves it a
// run behind. Its entries are matched to the lookup file's lines by call, in the order both
// files share, looking a bounded stretch ahead, so neither file is ever held in memory.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "failure.h"
#include "heard_date.h"
#include "update_channels.h"

// The heard file's name, and that of the new one in the making.
inline constexpr const char* kHeardFileName = "HEARD.DAT";
inline constexpr const char* kNewHeardFileName = "HEARD.NEW";

// The call field of an entry: the lookup file's, padded with blanks to seven characters.
constexpr size_t kHeardCallLength = 7;

// How many entries ahead of the last one matched a line's entry is looked for.
constexpr size_t kHeardWindow = 1024;

struct heard_entry {
  std::string call;  // seven characters
  heard_day first = 0;
  heard_day last = 0;
  bool keep = false;
};

// The call field of a lookup-file line (call_field_of) padded with blanks to seven characters;
// "" for a line whose call field is all blanks (an empty line), which gets no entry.
std::string heard_call_of(std::string_view line);

// heard_call_of into `call`, its storage reused; false, leaving `call` as it was, for a line
// without one.
bool put_heard_call_of(std::string_view line, std::string& call);

// heard_call_of into the kHeardCallLength bytes at `call`; false, writing nothing, for a line
// without one.
bool put_heard_call_at(std::string_view line, char* call);

// Reads a heard-file line into `entry`; false when it is not of the form above ("keep" may be in
// any letter case).
bool read_heard_line(std::string_view line, heard_entry& entry);

// The line of `entry`, without its line end.
std::string heard_line(const heard_entry& entry);

// heard_line into `line`, its storage reused (for the lines of a whole file).
void put_heard_line(const heard_entry& entry, std::string& line);

// The heard file as a step finds it, read once to its end.
struct heard_file_look {
  bool usable = false;  // there, readable, and every line of the form
  std::string why;      // when not: "not found", "line 17 is not a heard-file line", or a
                        // failure's message ("Permission denied")
  long entries = 0;
};

// Looks at "HEARD.DAT" (any letter case) on `channel`, reading it to its end as a checked reading
// does (heard_entries(channel)), and closes it again. Raises nothing but running out of memory.
heard_file_look look_at_heard_file(int channel = kHeardChannel);

// The entries of a usable heard file, asked for in the order of the lookup file's lines.
class heard_entries {
 public:
  // Opens "HEARD.DAT" on kHeardChannel when `look` found it usable; otherwise gives no entry.
  // With `whole`, reads all of it at once: for a sort, whose lines change their order.
  heard_entries(const heard_file_look& look, bool whole);
  // Opens "HEARD.DAT" on `channel` to be read once, in step, each line's form checked as it is
  // read: look() is usable until a line is not of the form, a read fails or (at its end) data
  // follows a Ctrl-Z, and says then why, as look_at_heard_file would; from there on the file is
  // closed and gives no more entries. Raises nothing but running out of memory.
  explicit heard_entries(int channel = kHeardChannel);
  heard_entries(const heard_entries&) = delete;
  heard_entries& operator=(const heard_entries&) = delete;

  // The entry of `call` (heard_call_of a line), asked for the lines in their order: the next
  // kHeardWindow entries after the last one found are looked through, those passed on the way
  // are dropped (calls gone from the lookup file), and the one found is used up. None when no
  // entry among them is for the call (a call new to the lookup file). Raises the failure of a
  // read.
  std::optional<heard_entry> entry_for(const std::string& call);

  // entry_for for a call not heard now, whose entry is written again as it stands: when the next
  // entry (the first read ahead, or else the next line of the file) is the entry of `call`, uses
  // it up and returns its line as put_heard_line writes it, valid until the next call or read of
  // the file (a line of the file as it stands, when it is written so: "keep" in small letters).
  // Otherwise none, and entry_for(call) is still to be asked: an entry read on the way waits for
  // it. Raises what entry_for raises.
  std::optional<std::string_view> line_in_step_for(std::string_view call);

  // The cheap way through a heard file in step, for lines whose calls were not heard now:
  // while no entry waits read ahead and the next lines of the file, where they lie in the
  // channel's buffer, are in turn the entries of `calls` (heard_call_of each line, seven
  // characters apiece) as put_heard_line writes them, copies them to output channel `to`
  // (copy_lines_of_length) and uses them up, counted as reads would count them. Returns how many
  // of `calls` it copied, the first that many; for the next, nothing is read yet: line_in_step_for
  // and entry_for are still to be asked.
  size_t copy_entries_in_buffer(std::string_view calls, int to);

  // How many entries were found for lines.
  long matched() const { return matched_; }

  // Reads the rest of the file, checking it when the reading is checked, and closes it.
  void read_to_end();

  // The heard file as the reading has found it so far (for the first constructor, `look`).
  const heard_file_look& look() const { return look_; }

 private:
  // The next entry of the form read from the file, in read_ until the next read; null at its
  // end, where the file is closed.
  const heard_entry* next_read_entry();
  // At the file's end: a checked reading looks past a Ctrl-Z; closes the file.
  void end_reading();
  // Closes the file of a checked reading that is not usable, for `why`.
  void turn_unusable(std::string why);

  bool open_ = false;
  bool whole_ = false;
  bool checking_ = false;
  int channel_ = kHeardChannel;
  heard_file_look look_;
  std::unordered_map<std::string, heard_entry> all_;  // with `whole`
  std::deque<heard_entry> window_;                    // the entries read ahead, in order
  long matched_ = 0;
  heard_entry read_;       // the entry last read, its storage reused
  std::string_view line_;  // its line, valid until the next read
  std::string written_;    // the line of an entry read ahead, as line_in_step_for gives it
  std::string scratch_;    // for lines read past the channel's buffer
};

// The calls a run heard, each with the latest day it was heard (heard_call_of its record).
using heard_news = std::unordered_map<std::string, heard_day>;

// The entry a line of call `call` gets: a call without an entry is first heard on the day it
// was heard now, or `today`; a call heard now has its last day moved on to that day (never
// back), and its first day back to it; any other keeps its entry as it is.
heard_entry renewed_entry(const std::string& call, const std::optional<heard_entry>& old,
                          const heard_news& news, heard_day today);

// renewed_entry for a call heard now on `heard_now`, or not heard now (none).
heard_entry renewed_entry(const std::string& call, const std::optional<heard_entry>& old,
                          std::optional<heard_day> heard_now, heard_day today);

// Says once on standard error that the heard file is started anew, and why:
//   morskale: HEARD.DAT: line 17 is not a heard-file line; the heard file is started anew
void say_heard_file_started_anew(const heard_file_look& look);

// After "HLOOKUP.BB" is in place: writes "HEARD.NEW" with one entry for each line of
// "HLOOKUP.BB" that holds a call (renewed_entry, the old entries from "HEARD.DAT", read `whole`
// for a sort, which leaves a heard file it cannot use for the next run to start anew), brings it
// to stable storage with the permissions of "HEARD.DAT" and puts it in the place of "HEARD.DAT"
// (its name reaches the disk with the next sync of the directory, the next run's rotation; a
// power cut before it leaves the heard file a run behind). Never fails: a heard file it cannot use
// is started anew (say_heard_file_started_anew), and a failure leaves "HEARD.DAT" as it was,
// deletes "HEARD.NEW" and says so on standard error:
//   morskale: HEARD.DAT left as it was: HEARD.NEW: No space left on device
void renew_heard_file(const heard_news& news, bool whole);

// renew_heard_file for a heard file that `look` found not usable once its entries were in use:
// says that it is started anew, and writes it from "HLOOKUP.BB" without them. Never fails.
void start_heard_file_anew(const heard_file_look& look, const heard_news& news);

// Deletes "HEARD.NEW" and says on standard error that "HEARD.DAT" stays as it was, for `failure`
// (kOutOfMemory for running out of memory):
//   morskale: HEARD.DAT left as it was: HEARD.NEW: No space left on device
void leave_heard_file(const Failure& failure);

// Puts a "HEARD.NEW" that a step has written, synced and closed in the place of "HEARD.DAT" as
// renew_heard_file does, and fails as it does: never.
void put_new_heard_file_in_place();

// Deletes a "HEARD.NEW" left behind, closing its channel first; raises nothing.
void discard_new_heard_file();
