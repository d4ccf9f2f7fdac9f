#include "settings.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "channel.h"
#include "command.h"
#include "console.h"
#include "failure.h"
#include "shown_bytes.h"

namespace {

// The channel the settings file is read on; it is closed again before the program's own work.
constexpr int kSettingsChannel = 1;

constexpr char kSettingsFile[] = "MORSKALE.INI";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The bytes of the settings file with every line end made CR LF, handed out one at a time.
// The channel reads the file's lines (ended by a CR, NUL bytes dropped, up to a Ctrl-Z); an LF,
// or a CR that the channel keeps after an LF, ends a line here as well. Lines are read only as
// far as the fields ask.
struct settings_bytes {
  Text pending;  // the line read last, its line ends made CR LF
  size_t pos = 0;
  bool first_line = true;  // no line read yet: a byte-order mark may come

  // The next byte, or -1 at the end of the data.
  int next() {
    while (pos >= pending.size()) {
      if (at_end(kSettingsChannel)) return -1;
      take_line(read_line(kSettingsChannel));
    }
    return static_cast<unsigned char>(pending[pos++]);
  }
  // Puts back the byte `next` handed out last.
  void put_back() { --pos; }
  // True when the byte handed out last ended a line.
  bool at_line_start() const { return pos > 0 && pending[pos - 1] == '\n'; }

  void take_line(const Text& line) {
    std::string_view rest = line;
    if (first_line && rest.substr(0, 3) == kByteOrderMark) rest.remove_prefix(3);
    first_line = false;
    pending.clear();
    pos = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\r' || rest[i] == '\n') {
        pending += "\r\n";
        if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
      } else {
        pending += rest[i];
      }
    }
    // The CR that ended the line, unless the data ended there.
    if (!at_end(kSettingsChannel) || !data_end_of(kSettingsChannel).within_line) pending += "\r\n";
  }
};

void collect(Text& field, int b) {
  if (field.size() >= static_cast<size_t>(kTextLimit))
    fail_described(kOutOfStringSpace, kSettingsFile, "line longer than 32767 bytes");
  field.push_back(static_cast<char>(b));
}

// Skips blanks; false when the data ends first.
bool skip_blanks(settings_bytes& in) {
  for (;;) {
    const int b = in.next();
    if (b < 0) return false;
    if (b != ' ') {
      in.put_back();
      return true;
    }
  }
}

// One field of lines ended by CR LF: a quoted one up to its closing quotation mark, commas and
// line ends kept, then blanks and a comma or line end; an unquoted one up to a comma or line end,
// the blanks and TABs before it and the blanks after it dropped. False when the data ends before
// it.
bool read_settings_field(settings_bytes& in, Text& field) {
  field.clear();
  if (!skip_blanks(in)) return false;
  int b = in.next();
  if (b == '"') {
    for (b = in.next(); b >= 0 && b != '"'; b = in.next()) collect(field, b);
    if (b < 0 || !skip_blanks(in)) return true;
    b = in.next();  // a comma or a line end ends the field; any other byte begins the next one
    if (b == '\r')
      in.next();  // its LF
    else if (b != ',')
      in.put_back();
    return true;
  }
  for (; b >= 0 && b != ',' && b != '\r'; b = in.next()) collect(field, b);
  if (b == '\r') in.next();  // its LF
  size_t lead = 0;
  while (lead < field.size() && (field[lead] == ' ' || field[lead] == '\t')) ++lead;
  size_t end = field.size();
  while (end > lead && field[end - 1] == ' ') --end;
  field = field.substr(lead, end - lead);
  return true;
}

// The next field; a file that has ended says which field it lacks and what it held before
// (`found`: only blanks follow the fields read so far).
Text read_setting(settings_bytes& in, const char* missing, const char* found) {
  Text field;
  if (read_settings_field(in, field)) return field;
  const data_end end = data_end_of(kSettingsChannel);
  fail_described(
      kInputPastEndOfFile, channel_file_name(kSettingsChannel),
      Text(missing) + " (" + found +
          (end.at_ctrl_z && end.bytes_after > 0 ? ", then a Ctrl-Z, which ends it)" : ")"));
}

// Where a field names its directory: its label ("MSGDIR", blanks around it dropped) in the file,
// or the file's line (`line`, "first") when it has none.
Text source_of(const Text& field, const char* line) {
  const int equals = text_find(field, "=");
  Text label = equals > 1 ? text_left(field, equals - 1) : Text();
  while (!label.empty() && label.back() == ' ') label.pop_back();
  if (label.empty()) return Text("the ") + line + " line of MORSKALE.INI";
  label.append(" in MORSKALE.INI");
  return label;
}

// A directory the command line of a switch cannot hold fails before any switch is tried.
void refuse_long_directory(const Text& directory, const Text& source) {
  if (directory.size() > static_cast<size_t>(kLongestDirectory))
    fail_described(kIllegalFunctionCall, "",
                   source + " is longer than " + std::to_string(kLongestDirectory) + " characters");
}

// The system's words for a directory that cannot be entered; a name that cannot be a directory
// at all (quotation marks in it, on Windows) is no such directory either.
const char* directory_words(int error) {
  return error == ENOENT || error == ENOTDIR || error == EINVAL ? "no such directory"
                                                                : std::strerror(error);
}

// Whether `line` reads "RECORDS=WORLD", letter case disregarded, blanks and tabs around it
// dropped.
bool is_world_choice(const Text& line) {
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  size_t end = line.size();
  while (end > lead && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return text_upper(line.substr(lead, end - lead)) == "RECORDS=WORLD";
}

// The record scope from the lines after the one that holds the second field: the rest of that
// line is passed over, then each line is judged whole. A line the channel cannot read ends the
// search.
record_scope read_record_scope(settings_bytes& in) {
  try {
    int b = in.at_line_start() ? '\n' : in.next();
    while (b >= 0 && b != '\n') b = in.next();
    Text line;
    for (b = in.next(); b >= 0; b = in.next()) {
      if (b == '\n') {
        if (is_world_choice(line)) return record_scope::world;
        line.clear();
      } else if (b != '\r') {
        line.push_back(static_cast<char>(b));
      }
    }
    if (is_world_choice(line)) return record_scope::world;
  } catch (const Failure&) {
    // A line that cannot be read is not the choice; the settings read so far stand.
  }
  return record_scope::usa;
}

}  // namespace

Text settings_value(const Text& field) {
  Text value = text_mid(field, text_find(field, "=") + 1);
  if (text_left(value, 1) == " ") value = text_mid(value, 2);
  return value;
}

settings read_settings(bool with_record_scope) {
  open_file(kSettingsFile, mode_input, kSettingsChannel);
  settings_bytes in;
  settings s;
  const Text first =
      read_setting(in, "ends before its first line, the message directory", "found no line");
  s.message_directory = settings_value(first);
  s.message_directory_source = source_of(first, "first");
  const Text second =
      read_setting(in, "ends before its second line, the home directory", "found one line");
  s.home_directory = settings_value(second);
  s.home_directory_source = source_of(second, "second");
  if (with_record_scope) s.records = read_record_scope(in);
  close_all();
  return s;
}

void switch_to_message_directory(const settings& s) {
  const Text& directory = s.message_directory;
  if (directory.empty())
    fail_described(kPathNotFound, "",
                   "no message directory: " + s.message_directory_source + " is empty");
  refuse_long_directory(directory, s.message_directory_source);
  const int error = enter_directory(directory);
  if (error == 0) return;
  fail_described(kPathNotFound, directory,
                 Text(directory_words(error)) + " (" + s.message_directory_source + ")");
}

void switch_to_home_directory(const settings& s) {
  const Text& directory = s.home_directory;
  refuse_long_directory(directory, s.home_directory_source);
  if (directory.empty()) return;  // "CD " alone changes nothing
  const int error = enter_directory(directory);
  if (error == 0) return;
  console_say(shown_name(directory) + ": " + directory_words(error) + " (" +
              shown(s.home_directory_source) + "); the run's work is done");
}

void switch_directory(const Text& directory) {
  run_command(text_join("CD ", directory));
}
