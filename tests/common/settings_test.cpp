#include "settings.h"

#include <gtest/gtest.h>

#include "channel.h"
#include "failure.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

class SettingsFile : public work_dir {};

struct value_case {
  Text field, want;
};

const value_case kValueCases[] = {
    {"MSGDIR= /bbs/mail", "/bbs/mail"},
    {"MSGDIR=/bbs/mail", "/bbs/mail"},
    {"/bbs/mail", "/bbs/mail"},
    {"MSGDIR=  /bbs/mail", " /bbs/mail"},  // one blank only
    {"A=B=C", "B=C"},
    {"A= =C", "=C"},
    {"MSGDIR=", ""},
    {"MSGDIR= ", ""},
    {"", ""},
    {"=", ""},
    {"=x", "x"},
    {" x", "x"},
    {"  x", " x"},
    {"Label with blanks = C:\\BBS\\MAIL", "C:\\BBS\\MAIL"},
    {"msgdir= MixedCase\t", "MixedCase\t"},
};

TEST(SettingsValue, Cases) {
  for (const auto& c : kValueCases)
    EXPECT_EQ(settings_value(c.field), c.want) << "\"" << c.field << "\"";
}

struct file_case {
  const char* name;
  Text bytes;
  Text message_directory, home_directory;
  int failure;
};

const file_case kFileCases[] = {
    {"two lines", "MSGDIR= /bbs/mail\r\nHOMEDIR= /bbs\r\n", "/bbs/mail", "/bbs", 0},
    {"no labels", "/bbs/mail\r\n/bbs\r\n", "/bbs/mail", "/bbs", 0},
    {"labels are not read", "HOMEDIR=/b\r\nMSGDIR=/a\r\n", "/b", "/a", 0},
    {"no line end at the end", "M=/a\r\nH=/b", "/a", "/b", 0},
    {"lines after the second", "M=/a\r\nH=/b\r\nX=/c\r\n,,,\r\n", "/a", "/b", 0},
    {"comma in the first line", "M=/a,H=/x\r\nH=/b\r\n", "/a", "/x", 0},
    {"comma, then no label", "M=/a, /x\r\nH=/b\r\n", "/a", "/x", 0},
    {"blanks around a field", "  M= /a  \r\n\tH= /b\r\n", "/a", "/b", 0},
    {"empty first line", "\r\nH=/b\r\n", "", "/b", 0},
    {"ends with its =", "M=\r\nH=\r\n", "", "", 0},
    {"quoted field", "\"M= /a,b\"\r\nH=/b\r\n", "/a,b", "/b", 0},
    {"LF-only line ends", "M=/a\nH=/b\n", "/aH=/b", "", kInputPastEndOfFile},
    {"one field", "M=/a\r\n", "", "", kInputPastEndOfFile},
    {"one field without line end", "M=/a", "", "", kInputPastEndOfFile},
    {"only blanks after the first", "M=/a\r\n   ", "", "", kInputPastEndOfFile},
    {"empty file", "", "", "", kInputPastEndOfFile},
    {"Ctrl-Z after the first", "M=/a\r\n\x1aH=/b\r\n", "", "", kInputPastEndOfFile},
};

TEST_F(SettingsFile, ReadSettings) {
  for (const auto& c : kFileCases) {
    put("MORSKALE.INI", c.bytes);
    settings s;
    EXPECT_EQ(failure_of([&] { s = read_settings(); }), c.failure) << c.name;
    if (!c.failure) {
      EXPECT_EQ(s.message_directory, c.message_directory) << c.name;
      EXPECT_EQ(s.home_directory, c.home_directory) << c.name;
      EXPECT_EQ(channel_file_name(1), "") << c.name << ": the settings file is closed";
    }
    abandon_all_channels();
  }
}

TEST_F(SettingsFile, ReadSettingsWithoutTheFile) {
  EXPECT_EQ(failure_of([] { read_settings(); }), kFileNotFound);
}

TEST_F(SettingsFile, ReadSettingsClosesEveryChannel) {
  put("MORSKALE.INI", "M=/a\r\nH=/b\r\n");
  open_file("OTHER.TXT", mode_output, 2);
  write_line(2, "kept");
  read_settings();
  EXPECT_EQ(channel_file_name(2), "");
  EXPECT_EQ(contents("OTHER.TXT"), "kept\r\n");
}

TEST_F(SettingsFile, SwitchDirectory) {
  make_dir(dir_ / "msgs");
  write_file(dir_ / "msgs/MSGNO.FIL", " 7 \r\n");
  put("MORSKALE.INI", "MSGDIR= " + dir_ / "msgs" + "\r\nHOMEDIR= " + dir_.path + "\r\n");
  settings s = read_settings();
  switch_directory(s.message_directory);
  open_file("MSGNO.FIL", mode_input, 1);
  EXPECT_EQ(read_number(1), 7);
  close_all();
  open_file("LOOKUP.IN", mode_append, 1);  // lands in the message directory
  close_all();
  EXPECT_TRUE(file_exists(dir_ / "msgs/LOOKUP.IN"));

  switch_directory(dir_ / "missing");  // nothing happens and nothing is said to the program
  switch_directory("");                // "CD " alone
  EXPECT_EQ(failure_of([] { open_file("MSGNO.FIL", mode_input, 1); }), 0);
  close_all();

  switch_directory(s.home_directory);
  EXPECT_EQ(failure_of([] { open_file("MSGNO.FIL", mode_input, 1); }), kFileNotFound);
  EXPECT_EQ(failure_of([] { switch_directory(Text(122, 'd')); }), kIllegalFunctionCall);
}

}  // namespace
