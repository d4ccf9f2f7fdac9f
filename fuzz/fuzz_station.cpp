// fuzz_station.cpp: whole runs of both programs on a station built from the input.
//
// The input is cut at every "\n~~~~\n" into pieces: the lookup file HLOOKUP.BB, the harvest
// LOOKUP.IN, the counter MSGNO.FIL, then the messages BB1.MSG, BB2.MSG, ... (at most eight); a
// piece that is not there is a file that is not there (an input without messages gets the
// counter 1, see below). talviren runs first, then morskale, both in-process, in a station
// directory made once per process and emptied for every input. Afterwards:
//   - talviren kept every byte of LOOKUP.IN before its first Ctrl-Z (the data a reader sees;
//     append writes over a Ctrl-Z near the end), and without a Ctrl-Z it appended whole route
//     lines only;
//   - a failed morskale left HLOOKUP.BB and LOOKUP.IN byte for byte as they were;
//   - after a normal morskale, every line of HLOOKUP.BB is a line of the old one, such a line
//     rewritten as its call field, six blanks and its address text, or a record the intake can
//     make of a harvest line; every old line is still there in one of those forms or replaced by
//     a record for the same call; every logged record is one the intake can make;
//   - no line that a run wrote holds a CR or an LF of its own.
// libFuzzer reports crashes, sanitizer findings, escaped exceptions and runs that do not end.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "channel.h"
#include "failure.h"
#include "lookup_record.h"
#include "morskale.h"
#include "name_index.h"
#include "route_normalise.h"
#include "talviren.h"
#include "text.h"

namespace {

namespace fsys = std::filesystem;

const std::string kSeparator = "\n~~~~\n";
constexpr size_t kMostMessages = 8;
constexpr int kCheckChannel = 9;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

struct station_dirs {
  std::string home, msgs;
};

// Made once per process, removed at its end; never destroyed, so the removal can still read it.
const station_dirs& dirs() {
  static const station_dirs* const d = [] {
    std::string pattern = (fsys::temp_directory_path() / "fuzz-station-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    auto* s = new station_dirs{pattern, pattern + "/msgs"};
    fsys::create_directory(s->msgs);
    std::ofstream(s->home + "/MORSKALE.INI", std::ios::binary)
        << "MSGDIR=" << s->msgs << "\r\nHOMEDIR=" << s->home << "\r\n";
    std::atexit([] {
      std::error_code ignored;
      fsys::remove_all(dirs().home, ignored);
    });
    return s;
  }();
  return *d;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> read_bytes(const std::string& name) {
  std::string path = dirs().msgs + "/" + name;
  if (!fsys::is_regular_file(path)) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of a station file as the programs read them (the channel's own line reader); no
// value when the file is missing or a line is too long to read.
std::optional<std::vector<Text>> read_lines(const std::string& name) {
  if (!read_bytes(name)) return std::nullopt;
  int here = open(".", O_RDONLY | O_DIRECTORY);
  check(here >= 0 && chdir(dirs().msgs.c_str()) == 0);
  std::optional<std::vector<Text>> lines = std::vector<Text>();
  try {
    open_file(name, mode_input, kCheckChannel);
    while (!at_end(kCheckChannel)) lines->push_back(read_line(kCheckChannel));
  } catch (const Failure&) {
    lines.reset();
  }
  abandon_all_channels();
  forget_directory_listing();
  check(fchdir(here) == 0);
  close(here);
  return lines;
}

// Bytes written by the programs: CR LF lines, no other CR or LF.
bool written_as_lines(const std::string& bytes) {
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) return false;
    if (bytes.find_first_of("\r\n", from) != end) return false;
    from = end + 2;
  }
  return true;
}

int run(int (*entry)(int, const char* const*)) {
  int here = open(".", O_RDONLY | O_DIRECTORY);
  check(here >= 0 && chdir(dirs().home.c_str()) == 0);
  const char* argv[] = {"program", nullptr};
  int status = entry(1, argv);
  check(fchdir(here) == 0);
  close(here);
  return status;
}

// Every record the intake can make of the harvest lines: the ready records as they stand and
// the records of the upper-cased route lines (the filters only take records away).
std::set<Text> intake_records(const std::vector<Text>& harvest) {
  std::set<Text> records;
  for (const Text& line : harvest) {
    if (text_mid(line, 7, 4) == "    ") {
      records.insert(line);
    } else if (text_left(line, 2) == "R:") {
      Text working = text_upper(line);
      normalise_route_line(working);
      if (!working.empty()) records.insert(working);
    }
  }
  return records;
}

// A lookup-file line in the forms the merge may write it: as it stands, or its call field (six
// characters, or seven for the one wide field), six blanks and its address text.
std::vector<Text> line_forms(const Text& line) {
  const Text address = address_text(line);
  return {line, text_join(text_join(text_left(line, 6), text_spaces(6)), address),
          text_join(text_join(text_left(line, 7), text_spaces(6)), address)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The error report goes to standard output; keep it out of the fuzzer's log.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  dirs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    size_t at = input.find(kSeparator, from);
    pieces.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + kSeparator.size();
  }

  fsys::remove_all(dirs().msgs);
  fsys::create_directory(dirs().msgs);
  const char* const kFiles[] = {"HLOOKUP.BB", "LOOKUP.IN", "MSGNO.FIL"};
  for (size_t i = 0; i < pieces.size() && i < 3 + kMostMessages; ++i) {
    std::string name = i < 3 ? kFiles[i] : "BB" + std::to_string(i - 2) + ".MSG";
    write_bytes(dirs().msgs + "/" + name, pieces[i]);
  }
  write_bytes(dirs().msgs + "/HLOOKUP.OLD", "");  // a backup to replace, as on a running station
  // Without messages the counter reads 1, so that the harvester does not try every number up
  // to 65536 for nothing (the message scan's own tests walk that range).
  if (pieces.size() <= 3) write_bytes(dirs().msgs + "/MSGNO.FIL", " 1 \r\n");

  // The harvester: LOOKUP.IN only grows, by whole route lines.
  const std::string harvest_before = read_bytes("LOOKUP.IN").value_or("");
  const int talviren_status = run(talviren_main);
  check(talviren_status == 0 || talviren_status == 1);
  const std::string harvest = read_bytes("LOOKUP.IN").value_or("");
  const std::string readable_before = harvest_before.substr(0, harvest_before.find('\x1A'));
  check(harvest.compare(0, readable_before.size(), readable_before) == 0);
  if (readable_before.size() == harvest_before.size()) {
    // Without a Ctrl-Z the lines go after the end: whole route lines, nothing else.
    const std::string appended = harvest.substr(harvest_before.size());
    check(written_as_lines(appended));
    for (size_t from = 0; from < appended.size(); from = appended.find("\r\n", from) + 2)
      check(appended.compare(from, 2, "R:") == 0 && appended[from + 2] >= '0' &&
            appended[from + 2] <= '9');
  }
  if (talviren_status == 0) check(written_as_lines(read_bytes("MSGNO.FIL").value_or("")));

  // The updater.
  const std::optional<std::string> lookup_bytes = read_bytes("HLOOKUP.BB");
  const std::optional<std::vector<Text>> old_lines = read_lines("HLOOKUP.BB");
  const std::optional<std::vector<Text>> harvest_lines = read_lines("LOOKUP.IN");
  const int morskale_status = run(morskale_main);
  check(morskale_status == 0 || morskale_status == 1);
  if (morskale_status != 0) {
    check(read_bytes("HLOOKUP.BB") == lookup_bytes);
    check(read_bytes("LOOKUP.IN").value_or("") == harvest);
    return 0;
  }
  check(lookup_bytes && old_lines && harvest_lines);  // a normal run has read both files
  check(!read_bytes("HLOOKUP.NEW") && !read_bytes("LOOKUP.TMP"));
  const std::optional<std::string> new_bytes = read_bytes("HLOOKUP.BB");
  check(new_bytes && written_as_lines(*new_bytes));
  check(written_as_lines(read_bytes("NEWADR.IN").value_or("")));
  check(written_as_lines(read_bytes("LOOKUP.IN").value_or("")));
  check(read_bytes("HLOOKUP.OLD") == lookup_bytes);

  const std::set<Text> records = intake_records(*harvest_lines);
  std::set<Text> old_forms;
  for (const Text& line : *old_lines)
    for (const Text& form : line_forms(line)) old_forms.insert(form);
  const std::optional<std::vector<Text>> new_lines = read_lines("HLOOKUP.BB");
  check(new_lines && new_lines->size() >= old_lines->size());
  std::set<Text> have, calls_have;
  for (const Text& line : *new_lines) {
    check(old_forms.count(line) || records.count(line));
    have.insert(line);
    if (records.count(line)) calls_have.insert(text_left(line, 7));
  }
  for (const Text& line : *old_lines) {
    bool kept = calls_have.count(text_left(line, 7)) != 0;
    for (const Text& form : line_forms(line)) kept = kept || have.count(form);
    check(kept);
  }
  const std::optional<std::vector<Text>> logged = read_lines("NEWADR.IN");
  check(logged.has_value());
  for (const Text& line : *logged) check(records.count(line));
  return 0;
}
