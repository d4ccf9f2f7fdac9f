/*
 * Writes MORSKALE.INI byte by byte and checks what read_settings returns or raises, then checks
 * the two ways of moving to a directory it names. The first table tests settings_value alone; the
 * others put a whole file in the fixture's directory and read it back. The tests work on state the
 * whole process shares: the channels, the current directory, the fs table and the fault seam. A
 * loop therefore abandons its channels at the end of a round, and a replaced system call or an
 * installed fault is taken out again before the test goes on.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "channel.h"
#include "failure.h"
#include "fault_seam.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

// Adds nothing to work_dir but a suite name of its own; dir_ comes from the base.
class SettingsFile : public work_dir {};

struct value_case {
  Text field, want;
};

// The rule behind the rows: everything up to the first "=" goes, then at most one blank, and
// nothing is cut at the end. "A= =C" becomes " =C" and then "=C". A field without "=" loses its
// one blank too, so "  x" gives " x", and the tab after MixedCase stays.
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

// A case with a failure number leaves both directories empty, as they are not compared then. The
// default source fits files whose first field is labelled MSGDIR; a case with another label or
// none has to give its own.
struct file_case {
  const char* name;
  Text bytes;
  Text message_directory, home_directory;
  int failure;
  const char* source = "MSGDIR in MORSKALE.INI";  // where the message directory is named
};

// Position decides, not the label: the first field is the message directory, the second the home
// directory, and a comma ends a field as a line end does. In "MSGDIR=/a,H=/x" both come from one
// line, so the "/b" below it is not used. Blanks around a field go before its label does: "
// MSGDIR = /a  " leaves " /a" after the "=", and then "/a". LF followed by CR counts as two line
// ends, which makes the second field empty.
const file_case kFileCases[] = {
    {"two lines", "MSGDIR= /bbs/mail\r\nHOMEDIR= /bbs\r\n", "/bbs/mail", "/bbs", 0},
    {"no labels", "/bbs/mail\r\n/bbs\r\n", "/bbs/mail", "/bbs", 0,
     "the first line of MORSKALE.INI"},
    {"labels are not read", "HOMEDIR=/b\r\nMSGDIR=/a\r\n", "/b", "/a", 0,
     "HOMEDIR in MORSKALE.INI"},
    {"no line end at the end", "MSGDIR=/a\r\nH=/b", "/a", "/b", 0},
    {"lines after the second", "MSGDIR=/a\r\nH=/b\r\nX=/c\r\n,,,\r\n", "/a", "/b", 0},
    {"comma in the first line", "MSGDIR=/a,H=/x\r\nH=/b\r\n", "/a", "/x", 0},
    {"comma, then no label", "MSGDIR=/a, /x\r\nH=/b\r\n", "/a", "/x", 0},
    {"blanks around a field and its label", "  MSGDIR = /a  \r\n\tH= /b\r\n", "/a", "/b", 0},
    {"empty first line", "\r\nH=/b\r\n", "", "/b", 0, "the first line of MORSKALE.INI"},
    {"ends with its =", "MSGDIR=\r\nH=\r\n", "", "", 0},
    {"an = without a label", "=/a\r\nH=/b\r\n", "/a", "/b", 0, "the first line of MORSKALE.INI"},
    {"quoted field", "\"MSGDIR= /a,b\"\r\nH=/b\r\n", "/a,b", "/b", 0},
    {"quotation marks after the =", "MSGDIR=\"/a\"\r\nH=/b\r\n", "\"/a\"", "/b", 0},
    {"a section line first", "[paths]\r\nMSGDIR=/a\r\nH=/b\r\n", "[paths]", "/a", 0,
     "the first line of MORSKALE.INI"},
    // The line ends an editor may write: LF, CR, mixed; any last line with or without its end.
    {"LF-only line ends", "MSGDIR=/a\nH=/b\n", "/a", "/b", 0},
    {"LF, no end after the last line", "MSGDIR=/a\nH=/b", "/a", "/b", 0},
    {"CR-only line ends", "MSGDIR=/a\rH=/b\r", "/a", "/b", 0},
    {"CR LF, then LF", "MSGDIR=/a\r\nH=/b\n", "/a", "/b", 0},
    {"an empty line between LF and CR", "MSGDIR=/a\n\rH=/b\r\n", "/a", "", 0},
    {"an empty second line after CR LF, LF", "MSGDIR=/a\r\n\nH=/b\r\n", "/a", "", 0},
    {"LF inside a quoted field", "\"MSGDIR=/a\nb\"\nH=/b\n", "/a\r\nb", "/b", 0},
    {"LF, then blank lines and a Ctrl-Z", "MSGDIR=/a\nH=/b\n\n\n\x1a", "/a", "/b", 0},
    {"a byte-order mark", "\xEF\xBB\xBFMSGDIR=/a\r\nH=/b\r\n", "/a", "/b", 0},
    {"a byte-order mark before a field without a label", "\xEF\xBB\xBF/a\nH=/b\n", "/a", "/b", 0,
     "the first line of MORSKALE.INI"},
    {"a byte-order mark only at the start", "MSGDIR=/a\r\n\xEF\xBB\xBF/b\r\n", "/a",
     "\xEF\xBB\xBF/b", 0},
    {"one field", "MSGDIR=/a\r\n", "", "", kInputPastEndOfFile},
    {"one field, LF", "MSGDIR=/a\n", "", "", kInputPastEndOfFile},
    {"one field, CR", "MSGDIR=/a\r", "", "", kInputPastEndOfFile},
    {"one field without line end", "MSGDIR=/a", "", "", kInputPastEndOfFile},
    {"one field and its comma", "MSGDIR=/a,", "", "", kInputPastEndOfFile},
    {"only blanks after the first", "MSGDIR=/a\r\n   ", "", "", kInputPastEndOfFile},
    {"empty file", "", "", "", kInputPastEndOfFile},
    {"a byte-order mark alone", "\xEF\xBB\xBF", "", "", kInputPastEndOfFile},
    {"Ctrl-Z after the first", "MSGDIR=/a\r\n\x1aH=/b\r\n", "", "", kInputPastEndOfFile},
};

TEST_F(SettingsFile, ReadSettings) {
  for (const auto& c : kFileCases) {
    put("MORSKALE.INI", c.bytes);
    settings s;
    EXPECT_EQ(failure_of([&] { s = read_settings(); }), c.failure) << c.name;
    // When read_settings raises, the assignment to s does not happen, so there is nothing to
    // compare.
    if (!c.failure) {
      EXPECT_EQ(s.message_directory, c.message_directory) << c.name;
      EXPECT_EQ(s.home_directory, c.home_directory) << c.name;
      EXPECT_EQ(s.message_directory_source, c.source) << c.name;
      // Has to come before abandon_all_channels, which would hide a channel that read_settings
      // left open.
      EXPECT_EQ(channel_file_name(1), "") << c.name << ": the settings file is closed";
    }
    abandon_all_channels();
  }
}

// The record scope: a line "RECORDS=WORLD" after the line holding the second field, read only
// when asked for; nothing else there is read, and no line there fails the read.
TEST_F(SettingsFile, TheRecordScope) {
  // Ends with a line end, so text added to it starts a line of its own. Cases about other line
  // ends or commas spell out the whole file.
  const Text two = "MSGDIR=/a\r\nH=/b\r\n";
  struct scope_case {
    const char* name;
    Text bytes;
    record_scope want;
  };
  // To count, a line must equal RECORDS=WORLD in any letter case once blanks and tabs at its ends
  // are gone; blanks inside it spoil it. As the second field the same text is taken for the home
  // directory. A line of more than 40000 bytes ends the search, so a choice before it holds and
  // one after it is not seen.
  const scope_case cases[] = {
      {"two lines", two, record_scope::usa},
      {"the choice", two + "RECORDS=WORLD\r\n", record_scope::world},
      {"in any letter case", two + "Records=World\r\n", record_scope::world},
      {"blanks and tabs around it", two + " \t RECORDS=WORLD \t\r\n", record_scope::world},
      {"without its line end", two + "RECORDS=WORLD", record_scope::world},
      {"after other lines", two + "; comment\r\n\r\nX=1,2\r\nrecords=world\r\nY\r\n",
       record_scope::world},
      {"LF line ends", "MSGDIR=/a\nH=/b\nRECORDS=WORLD\n", record_scope::world},
      {"CR line ends", "MSGDIR=/a\rH=/b\rRECORDS=WORLD\r", record_scope::world},
      {"the second field ends at a comma", "MSGDIR=/a,H=/b\r\nRECORDS=WORLD\r\n",
       record_scope::world},
      {"blanks inside", two + "RECORDS = WORLD\r\n", record_scope::usa},
      {"more on the line", two + "RECORDS=WORLD;\r\n", record_scope::usa},
      {"another scope", two + "RECORDS=USA\r\n", record_scope::usa},
      {"on the line of the second field", "MSGDIR=/a\r\nH=/b,RECORDS=WORLD\r\n", record_scope::usa},
      {"as the second field", "MSGDIR=/a\r\nRECORDS=WORLD\r\n", record_scope::usa},
      {"as the first line, the second field after it", "RECORDS=WORLD\r\nH=/b\r\n",
       record_scope::usa},
      {"after a Ctrl-Z", two + "\x1aRECORDS=WORLD\r\n", record_scope::usa},
      {"a line too long to read", two + "RECORDS=WORLD" + Text(40000, ' ') + "\r\n",
       record_scope::usa},
      {"after a line too long to read", two + Text(40000, 'x') + "\r\nRECORDS=WORLD\r\n",
       record_scope::usa},
      {"before a line too long to read", two + "RECORDS=WORLD\r\n" + Text(40000, 'x'),
       record_scope::world},
  };
  for (const auto& c : cases) {
    put("MORSKALE.INI", c.bytes);
    settings s;
    EXPECT_EQ(failure_of([&] { s = read_settings(true); }), 0) << c.name;
    EXPECT_EQ(s.records, c.want) << c.name;
    EXPECT_EQ(channel_file_name(1), "") << c.name << ": the settings file is closed";
    // Without asking (the harvester), the choice is not read.
    EXPECT_EQ(failure_of([&] { s = read_settings(); }), 0) << c.name;
    // In a world case s still held world from the read above, so usa here shows that the second
    // read set the scope afresh.
    EXPECT_EQ(s.records, record_scope::usa) << c.name;
    abandon_all_channels();
  }
}

// A read that fails after the second field ends the search for the choice, and fails nothing.
TEST_F(SettingsFile, AReadThatFailsAfterTheSecondFieldIsNotTheChoice) {
  // The file must be larger than one read takes in, so that a read is left to fail once both
  // directories are known.
  Text filler;
  while (filler.size() < 400000) filler += "; a comment line the updater does not read\r\n";
  put("MORSKALE.INI", "MSGDIR=/a\r\nH=/b\r\n" + filler + "RECORDS=WORLD\r\n");
  settings s;
  EXPECT_EQ(failure_of([&] { s = read_settings(true); }), 0);
  // The control: without a fault the choice behind all the filler is found, so the size of the
  // file is not what gives usa below.
  EXPECT_EQ(s.records, record_scope::world);
  install_fault_seam({op_read, 2, EIO});
  EXPECT_EQ(failure_of([&] { s = read_settings(true); }), 0);
  // Asked while the seam is still installed, and kept, so that the seam can go before the
  // expectations run.
  const bool met = fault_met();
  remove_fault_seam();
  EXPECT_TRUE(met);
  EXPECT_EQ(s.records, record_scope::usa);
  // The failed read costs the choice alone; the directories read before it are kept.
  EXPECT_EQ(s.home_directory, "/b");
  EXPECT_EQ(channel_file_name(1), "");
}

// A file that ends too early says what it held on standard error.
TEST_F(SettingsFile, AFileThatEndsTooEarlySaysWhatItFound) {
  // The wanted text leaves out the program name, which the comparison puts in front. A file of
  // blanks counts as having no line, and a Ctrl-Z is mentioned when it is what cut the file short.
  const std::pair<Text, std::string> cases[] = {
      {"", "MORSKALE.INI: ends before its first line, the message directory (found no line)\n"},
      {"   ", "MORSKALE.INI: ends before its first line, the message directory (found no line)\n"},
      {"MSGDIR=/a\n",
       "MORSKALE.INI: ends before its second line, the home directory (found one line)\n"},
      {"MSGDIR=/a\r\n\x1aHOMEDIR=/b\r\n",
       "MORSKALE.INI: ends before its second line, the home directory (found one line, then a "
       "Ctrl-Z, which ends it)\n"},
  };
  for (const auto& [bytes, want] : cases) {
    put("MORSKALE.INI", bytes);
    // Stays in place if nothing is raised, so the comparison then fails and shows why.
    std::string line = "<nothing raised>";
    try {
      read_settings();
    } catch (const Failure& f) {
      char out[kLongestFailureLine];
      line = std::string(out, format_failure_line(out, sizeof out, f, "talviren"));
    }
    EXPECT_EQ(line, "talviren: " + want) << visible(bytes);
    abandon_all_channels();
  }
}

// Writes no MORSKALE.INI, so it relies on the fixture's directory not holding one.
TEST_F(SettingsFile, ReadSettingsWithoutTheFile) {
  EXPECT_EQ(failure_of([] { read_settings(); }), kFileNotFound);
}

// Channel 2 belongs to the caller, yet read_settings closes it as well. The contents show that the
// pending line was written out, not thrown away; code that needs a file open across this call must
// open it again.
TEST_F(SettingsFile, ReadSettingsClosesEveryChannel) {
  put("MORSKALE.INI", "M=/a\r\nH=/b\r\n");
  open_file("OTHER.TXT", mode_output, 2);
  write_line(2, "kept");
  read_settings();
  EXPECT_EQ(channel_file_name(2), "");
  EXPECT_EQ(contents("OTHER.TXT"), "kept\r\n");
}

// The failure line of what `f` raises, "<nothing raised>" when it returns.
template <class F>
std::string failure_line_of(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    char out[kLongestFailureLine];
    // The number stands in front of the words so that one comparison checks both.
    return std::to_string(failure.number) + " " +
           std::string(out, format_failure_line(out, sizeof out, failure, "talviren"));
  }
  return "<nothing raised>";
}

// fs.chdir takes a plain function, which cannot capture, so the case's error reaches chdir_failing
// through this variable.
int g_chdir_error = 0;
int chdir_failing(const char*) {
  // The seam reports an error as a negative errno value, not as -1 with errno set.
  return -g_chdir_error;
}

// A message directory that cannot be entered ends the run with "Path not found", naming the
// directory as the settings give it and where they give it; the run stays where it was.
TEST_F(SettingsFile, AMessageDirectoryThatCannotBeEnteredEndsTheRun) {
  // F serves twice: "F/mail" asks for a directory below a plain file, and opening F by its bare
  // name works only while the run is still in the starting directory.
  put("F", "a file");
  struct enter_case {
    const char* what;
    Text directory;
    const char* source;
    int chdir_error;  // the seam's answer; 0: the real one
    std::string want;
  };
  const enter_case cases[] = {
      {"a typo", dir_ / "mial", "MSGDIR in MORSKALE.INI", 0,
       dir_ / "mial" + ": no such directory (MSGDIR in MORSKALE.INI)"},
      {"a file", dir_ / "F/mail", "the first line of MORSKALE.INI", 0,
       dir_ / "F/mail" + ": no such directory (the first line of MORSKALE.INI)"},
      {"empty", "", "MSGDIR in MORSKALE.INI", 0,
       "no message directory: MSGDIR in MORSKALE.INI is empty"},
      {"a share that does not answer", "//bbs-server/mail", "MSGDIR in MORSKALE.INI", ETIMEDOUT,
       "//bbs-server/mail: Connection timed out (MSGDIR in MORSKALE.INI)"},
      {"refused", dir_.path, "MAIL in MORSKALE.INI", EACCES,
       dir_.path + ": Permission denied (MAIL in MORSKALE.INI)"},
  };
  for (const auto& c : cases) {
    // Made anew in each round, so chdir_failing is gone before the next case and before the real
    // switch after the loop.
    real_file_system_on_exit put_back;
    g_chdir_error = c.chdir_error;
    if (c.chdir_error) fs.chdir = chdir_failing;
    settings s;
    s.message_directory = c.directory;
    s.message_directory_source = c.source;
    EXPECT_EQ(failure_line_of([&] { switch_to_message_directory(s); }),
              std::to_string(kPathNotFound) + " talviren: " + c.want + "\n")
        << c.what;
    EXPECT_EQ(current_directory_name(), ".") << c.what;
    EXPECT_EQ(failure_of([] { open_file("F", mode_input, 1); }), 0) << c.what << ": moved";
    // The check above leaves F open on channel 1, which the next round needs free.
    abandon_all_channels();
  }
  make_dir(dir_ / "msgs");
  settings s;
  s.message_directory = dir_ / "msgs";
  switch_to_message_directory(s);
  EXPECT_EQ(current_directory_name(), dir_ / "msgs");
  // F lies in the directory above, so not finding it proves that the process moved, not just the
  // name it reports.
  EXPECT_EQ(failure_of([] { open_file("F", mode_input, 1); }), kFileNotFound);
  // No such directory exists either, but a name of 122 characters is refused for its length, with
  // another failure number than a missing directory gets.
  s.message_directory = Text(122, 'd');
  EXPECT_EQ(failure_of([&] { switch_to_message_directory(s); }), kIllegalFunctionCall);
}

// Unlike switch_to_message_directory, switch_directory lets a missing or empty name pass without a
// failure and stays where it is; a name that is too long still raises.
TEST_F(SettingsFile, SwitchDirectory) {
  make_dir(dir_ / "msgs");
  write_file(dir_ / "msgs/MSGNO.FIL", " 7 \r\n");
  // "/" binds tighter than "+", so the path is joined before the text around it. The blank after
  // each "=" is the one that reading takes off.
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
  // MSGNO.FIL exists in msgs alone, so opening it shows that neither call above moved the run.
  EXPECT_EQ(failure_of([] { open_file("MSGNO.FIL", mode_input, 1); }), 0);
  close_all();

  switch_directory(s.home_directory);
  EXPECT_EQ(failure_of([] { open_file("MSGNO.FIL", mode_input, 1); }), kFileNotFound);
  EXPECT_EQ(failure_of([] { switch_directory(Text(122, 'd')); }), kIllegalFunctionCall);
}

}  // namespace
