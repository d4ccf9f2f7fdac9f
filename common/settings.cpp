#include "settings.h"

#include "channel.h"
#include "command.h"

namespace {

// The channel the settings file is read on; it is closed again before the program's own work.
constexpr int kSettingsChannel = 1;

}  // namespace

Text settings_value(const Text& field) {
  Text value = text_mid(field, text_find(field, "=") + 1);
  if (text_left(value, 1) == " ") value = text_mid(value, 2);
  return value;
}

settings read_settings() {
  open_file("MORSKALE.INI", mode_input, kSettingsChannel);
  settings s;
  s.message_directory = settings_value(read_field(kSettingsChannel));
  s.home_directory = settings_value(read_field(kSettingsChannel));
  close_all();
  return s;
}

void switch_directory(const Text& directory) {
  run_command(text_join("CD ", directory));
}
