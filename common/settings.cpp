#include "settings.h"

#include "channel.h"
#include "command.h"

Text settings_value(const Text& field) {
  Text value = text_mid(field, text_find(field, "=") + 1);
  if (text_left(value, 1) == " ") value = text_mid(value, 2);
  return value;
}

settings read_settings() {
  open_file("MORSKALE.INI", mode_input, 1);
  settings s;
  s.message_directory = settings_value(read_field(1));
  s.home_directory = settings_value(read_field(1));
  close_all();
  return s;
}

void switch_directory(const Text& directory) {
  run_command(text_join("CD ", directory));
}
