// settings.h: the settings file "MORSKALE.INI" and the switches between the two directories.
#pragma once

#include "text.h"

// The stations the updater makes lookup records for: those in the USA alone, or (a line
// "RECORDS=WORLD" in the settings file) those of every country.
enum class record_scope { usa, world };

struct settings {
  Text message_directory;                    // made current at the start of a run
  Text home_directory;                       // made current as the run's last action
  record_scope records = record_scope::usa;  // read only when asked for (read_settings)
  // Where the settings name each directory, for what a run says of it: its field's label
  // ("MSGDIR in MORSKALE.INI"), or "the first line of MORSKALE.INI" ("the second line ...") for
  // a field without one.
  Text message_directory_source;
  Text home_directory_source;
};

// The longest directory the command line of a switch takes ("CD " and 121 characters).
constexpr int kLongestDirectory = 121;

// The value of one settings field: the text after its first "=" (the whole field without one),
// less one leading blank.  settings_value("MSGS= /bbs/mail") == "/bbs/mail".
Text settings_value(const Text& field);

// Reads the first two fields of "MORSKALE.INI" in the current directory, then closes every
// channel. The file is the sysop's, written by any editor: its lines may end in CR LF, LF or CR
// alike, the last one with or without its end, and a UTF-8 byte-order mark at its start is
// skipped. A comma also ends a field, a field in quotation marks keeps its commas and line ends,
// and the blanks around an unquoted field are dropped; whatever follows the second field is
// never read, but for the record scope. Fails with "File not found" without the file, "Input past
// end of file" when it holds fewer than two fields ("MORSKALE.INI: ends before its second line, the
// home directory (found one line)"). With `with_record_scope` (the updater), the lines after the
// one that holds the second field are read as well, for the record scope: a line that reads
// "RECORDS=WORLD" as a whole, letter case disregarded and blanks and tabs around it dropped, gives
// record_scope::world. A line that cannot be read (longer than 32767 bytes, a read that fails) ends
// that search and fails nothing.
settings read_settings(bool with_record_scope = false);

// Enters the message directory at the start of a run. When it cannot be entered, or the
// settings name none, the run ends here, before any file of the station is touched: "Path not
// found" on the directory as the settings give it, saying where they give it,
//   /var/bbs/mial: no such directory (MSGDIR in MORSKALE.INI)
// (the system's words when the directory is there but cannot be entered), the directory shown as
// shown_bytes.h shows a name. Fails with "Illegal function call" when "CD " + directory is longer
// than a command line may be, in the settings' words: "MSGDIR in MORSKALE.INI is longer than 121
// characters".
void switch_to_message_directory(const settings& s);

// Enters the home directory, the last step of a run, whose work is done by then: a directory that
// cannot be entered changes nothing and is named on standard error with where the settings give
// it, and the run still ends as it would,
//   morskale: /nonexistent: no such directory (HOMEDIR in MORSKALE.INI); the run's work is done
// An empty one is not entered. A directory too long for the command line fails with "Illegal
// function call", as for the message directory ("HOMEDIR in MORSKALE.INI is longer than 121
// characters").
void switch_to_home_directory(const settings& s);

// Hands "CD " + directory to the command interpreter. A switch that fails changes nothing and is
// not reported to the caller.
void switch_directory(const Text& directory);
