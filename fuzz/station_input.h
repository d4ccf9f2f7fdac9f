// station_input.h: a station built from a fuzz input, for the targets that run whole programs.
//
// The input is cut at every "\n~~~~\n" into pieces: the lookup file HLOOKUP.BB, the harvest
// LOOKUP.IN, the counter MSGNO.FIL, then the messages BB1.MSG, BB2.MSG, ... (at most eight); a
// piece that is not there is a file that is not there. An input without messages gets the
// counter 1, so that the harvester does not try every number up to 65536 for nothing (the
// message scan's own tests walk that range), and every station has an empty HLOOKUP.OLD, a
// backup to replace as on a running station. A station lives in a directory made once per
// process and removed at its end; its MORSKALE.INI names its message directory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

// Ends the process as a crash does (libFuzzer reports it) when `condition` is false.
inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

struct station_dirs {
  std::string home;  // the start directory, holding MORSKALE.INI
  std::string msgs;  // the message directory, where the programs work
};

// The station directory number `which` (0 or 1) of this process.
const station_dirs& station(int which = 0);

// Empties the message directory and lays the station of `input` out in it.
void lay_out_station(const station_dirs& s, std::string_view input);

// Runs a program's entry (talviren_main, morskale_main) in process, started in the station's
// home directory, and puts the working directory back; its exit status.
int run_program(const station_dirs& s, int (*entry)(int, const char* const*));

// The bytes of a file of the message directory; no value when there is no such regular file.
std::optional<std::string> read_bytes(const station_dirs& s, const std::string& name);

// Makes the file of the message directory hold `bytes`, or removes it when there are none.
void put_bytes(const station_dirs& s, const std::string& name,
               const std::optional<std::string>& bytes);

// Every regular file of the message directory, by name, with its bytes.
std::map<std::string, std::string> station_files(const station_dirs& s);

// The lines of a station file as the programs read them (the channel's own line reader); no
// value when the file is missing or a line is too long to read.
std::optional<std::vector<Text>> read_lines(const station_dirs& s, const std::string& name);

// True when `bytes` are what the programs write: CR LF lines, no other CR or LF.
bool written_as_lines(const std::string& bytes);

// Sends standard output, where the programs print their error report, to /dev/null.
void silence_standard_output();
