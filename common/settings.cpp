#include "settings.h"

#include "channel.h"
#include "command.h"
#include "failure.h"

namespace {

// The channel the settings file is read on; it is closed again before the program's own work.
constexpr int kSettingsChannel = 1;

// The value of the next field; a file that has ended says which field it lacks.
Text read_setting(const char* missing) {
  try {
    return settings_value(read_field(kSettingsChannel));
  } catch (const Failure& f) {
    if (f.number != kInputPastEndOfFile) throw;
    fail_described(kInputPastEndOfFile, channel_file_name(kSettingsChannel), missing);
  }
}

}  // namespace

Text settings_value(const Text& field) {
  Text value = text_mid(field, text_find(field, "=") + 1);
  if (text_left(value, 1) == " ") value = text_mid(value, 2);
  return value;
}

settings read_settings() {
  open_file("MORSKALE.INI", mode_input, kSettingsChannel);
  settings s;
  s.message_directory = read_setting("ends before its first line, the message directory");
  s.home_directory = read_setting("ends before its second line, the home directory");
  close_all();
  return s;
}

void switch_directory(const Text& directory) {
  run_command(text_join("CD ", directory));
}
