/*
 * Makes station directories on disk, fills them from an input, runs a program in them and reads
 * the results back. A station is made once and kept for the whole process, while lay_out_station
 * empties and refills its message directory for each input. run_program starts in the home
 * directory, where MORSKALE.INI names both directories. The byte helpers work by path; read_lines
 * instead enters the message directory and reads through a channel, so it sees lines as the
 * channel code splits them.
 */
#include "station_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "channel.h"
#include "failure.h"
#include "name_index.h"

namespace {

namespace fsys = std::filesystem;

// The line feeds belong to the separator, so a piece does not keep the one before the tildes:
// "a\n~~~~\nb" gives "a" and "b".
const std::string kSeparator = "\n~~~~\n";
constexpr size_t kMostMessages = 8;
constexpr int kCheckChannel = 9;
constexpr int kStations = 2;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(f.good());
}

station_dirs* make_station() {
  std::string pattern = (fsys::temp_directory_path() / "fuzz-station-XXXXXX").string();
  // mkdtemp writes the final name into pattern, so the paths below can be built only after it.
  check(mkdtemp(pattern.data()) != nullptr);
  auto* s = new station_dirs{pattern, pattern + "/msgs"};
  fsys::create_directory(s->msgs);
  write_file(s->home + "/MORSKALE.INI", "MSGDIR=" + s->msgs + "\r\nHOMEDIR=" + s->home + "\r\n");
  return s;
}

// Made on first use, removed at the end of the process; never destroyed, so that the removal
// can still read them.
station_dirs* g_stations[kStations] = {};

void remove_stations() {
  for (station_dirs* s : g_stations) {
    std::error_code ignored;
    if (s) fsys::remove_all(s->home, ignored);
  }
}

// Runs `work` with the message directory as the working directory.
template <typename F>
void in_message_directory(const station_dirs& s, F work) {
  // The descriptor is the way back to the old directory. An exception leaving work would skip that
  // return, so work has to catch its own.
  int here = open(".", O_RDONLY | O_DIRECTORY);
  check(here >= 0 && chdir(s.msgs.c_str()) == 0);
  work();
  check(fchdir(here) == 0);
  close(here);
}

}  // namespace

const station_dirs& station(int which) {
  check(which >= 0 && which < kStations);
  // A static is initialised once, so the removal is registered once however many stations are
  // made.
  static const bool removal_registered = std::atexit(remove_stations) == 0;
  check(removal_registered);
  if (!g_stations[which]) g_stations[which] = make_station();
  return *g_stations[which];
}

void lay_out_station(const station_dirs& s, std::string_view input) {
  std::vector<std::string_view> pieces;
  for (size_t from = 0;;) {
    size_t at = input.find(kSeparator, from);
    pieces.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + kSeparator.size();
  }
  // Removes whatever the previous input and its runs left, so that each input starts from the same
  // state.
  fsys::remove_all(s.msgs);
  fsys::create_directory(s.msgs);
  const char* const kFiles[] = {"HLOOKUP.BB", "LOOKUP.IN", "MSGNO.FIL"};
  // At most 11 pieces are used: index 3 becomes BB1.MSG, index 10 becomes BB8.MSG, and later ones
  // are dropped. Empty input still gives one empty piece, hence an empty HLOOKUP.BB.
  for (size_t i = 0; i < pieces.size() && i < 3 + kMostMessages; ++i) {
    std::string name = i < 3 ? kFiles[i] : "BB" + std::to_string(i - 2) + ".MSG";
    write_file(s.msgs + "/" + name, std::string(pieces[i]));
  }
  write_file(s.msgs + "/HLOOKUP.OLD", "");
  if (pieces.size() <= 3) write_file(s.msgs + "/MSGNO.FIL", " 1 \r\n");
}

int run_program(const station_dirs& s, int (*entry)(int, const char* const*)) {
  int here = open(".", O_RDONLY | O_DIRECTORY);
  check(here >= 0 && chdir(s.home.c_str()) == 0);
  const char* argv[] = {"program", nullptr};
  int status = entry(1, argv);
  check(fchdir(here) == 0);
  close(here);
  return status;
}

std::optional<std::string> read_bytes(const station_dirs& s, const std::string& name) {
  std::string path = s.msgs + "/" + name;
  // Keeps a missing file (no value) distinct from an empty one (an empty string).
  if (!fsys::is_regular_file(path)) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << f.rdbuf();
  return bytes.str();
}

void put_bytes(const station_dirs& s, const std::string& name,
               const std::optional<std::string>& bytes) {
  if (bytes) {
    write_file(s.msgs + "/" + name, *bytes);
  } else {
    // No value means the file was absent when it was read, so putting it back means removing it.
    std::error_code ignored;
    fsys::remove(s.msgs + "/" + name, ignored);
  }
}

std::map<std::string, std::string> station_files(const station_dirs& s) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fsys::directory_iterator(s.msgs)) {
    const std::string name = entry.path().filename().string();
    // Entries that are not regular files give no value and are left out.
    if (std::optional<std::string> bytes = read_bytes(s, name)) files[name] = *bytes;
  }
  return files;
}

std::optional<std::vector<Text>> read_lines(const station_dirs& s, const std::string& name) {
  if (!read_bytes(s, name)) return std::nullopt;
  std::optional<std::vector<Text>> lines = std::vector<Text>();
  in_message_directory(s, [&] {
    try {
      open_file(name, mode_input, kCheckChannel);
      while (!at_end(kCheckChannel)) lines->push_back(read_line(kCheckChannel));
    } catch (const Failure&) {
      lines.reset();
    }
    // Done after success and failure alike, so that neither an open channel nor this directory's
    // listing reaches the next run.
    abandon_all_channels();
    forget_directory_listing();
  });
  return lines;
}

bool written_as_lines(const std::string& bytes) {
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) return false;
    // The first CR or LF must be the one that starts the pair: "A\nB\r\n" fails, its LF at 1
    // coming before the pair at 3.
    if (bytes.find_first_of("\r\n", from) != end) return false;
    from = end + 2;
  }
  return true;
}

void silence_standard_output() {
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
}
