// settings.h: the settings file "MORSKALE.INI" and the switches between the two directories.
#pragma once

#include "text.h"

struct settings {
  Text message_directory;  // made current at the start of a run
  Text home_directory;     // made current as the run's last action
};

// The value of one settings field: the text after its first "=" (the whole field without one),
// less one leading blank.  settings_value("MSGS= /bbs/mail") == "/bbs/mail".
Text settings_value(const Text& field);

// Reads the first two fields of "MORSKALE.INI" in the current directory, then closes every
// channel. Fails with "File not found" without the file, "Input past end of file" when it holds
// fewer than two fields.
settings read_settings();

// Hands "CD " + directory to the command interpreter. A switch that fails changes nothing and
// is not reported to the caller.
void switch_directory(const Text& directory);
