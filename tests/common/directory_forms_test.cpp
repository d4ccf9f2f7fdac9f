// Directory names as MORSKALE.INI gives them and as the CD command enters them: absolute and
// relative names, blanks, separators, drives. Built for Linux and for Windows; the Windows
// forms run where they mean something.
#include <gtest/gtest.h>

#include <string>

#include "command.h"
#include "scratch_dir.h"
#include "settings.h"

namespace {

std::string bytes_of(const stdfs::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The settings file takes every form as written: nothing in a value is a separator to it.
struct settings_case {
  const char* first_line;
  const char* want;
};

const settings_case kSettingsCases[] = {
    {"MSGDIR=C:\\BBS\\MAIL", "C:\\BBS\\MAIL"},
    {"MSGDIR= D:\\MAIL", "D:\\MAIL"},
    {"MSGDIR=D:", "D:"},
    {"MSGDIR=..\\MAIL", "..\\MAIL"},
    {"MSGDIR=\\\\server\\bbs\\mail", "\\\\server\\bbs\\mail"},
    {"MSGDIR=\\\\server\\bbs\\", "\\\\server\\bbs\\"},
    {"C:\\BBS\\MAIL", "C:\\BBS\\MAIL"},
    {"MSGDIR=C:\\Program Files\\BBS  ", "C:\\Program Files\\BBS"},
    {"MSGDIR=/var/bbs/mail", "/var/bbs/mail"},
};

class DirectoryForms : public scratch_dir {};

TEST_F(DirectoryForms, SettingsTakeEveryFormAsWritten) {
  for (const auto& c : kSettingsCases) {
    put("MORSKALE.INI", std::string(c.first_line) + "\r\nHOMEDIR=\\\\server\\bbs\r\n");
    settings s = read_settings();
    EXPECT_EQ(s.message_directory, c.want) << c.first_line;
    EXPECT_EQ(s.home_directory, "\\\\server\\bbs") << c.first_line;
  }
}

// "CD " + a form, from the directory "A" of the scratch directory, which holds "MAIL",
// "MY MAIL", "A/B" and a file "F". {root} is the scratch directory's full name as the system
// writes it, {ROOT} the same in capitals, {path} the same without its drive.
struct cd_case {
  const char* form;
  const char* want;  // where the run then is, below the scratch directory; null: still in "A"
};

const cd_case kCdCases[] = {
    {"{root}/MAIL", "MAIL"},
    {"{root}/MY MAIL", "MY MAIL"},
    {"{root}/MAIL/", "MAIL"},
    {"../MAIL", "MAIL"},
    {"B", "A/B"},
    {"{root}/MAIL/../A/B", "A/B"},
    {"..", ""},
    {"{root}/NOWHERE", nullptr},
    {"{root}/F", nullptr},
    {"NOWHERE/B", nullptr},
#ifdef _WIN32
    {"{root}\\MAIL", "MAIL"},
    {"{root}\\MY MAIL", "MY MAIL"},
    {"{root}\\MAIL\\", "MAIL"},
    {"..\\MAIL", "MAIL"},
    {"..\\A\\B", "A/B"},
    {"{root}\\MAIL\\..\\MY MAIL", "MY MAIL"},
    {"{root}/MAIL\\..\\A/B", "A/B"},
    {"{ROOT}\\mail", "MAIL"},
    {"{path}\\MAIL", "MAIL"},  // the root of the current drive
    {"{root}\\NOWHERE", nullptr},
    {"{root}\\F", nullptr},
    {"{root}\\MA|L", nullptr},
#endif
};

std::string expand(std::string form, const stdfs::path& root) {
  const std::string full = bytes_of(root);
  std::string upper = full;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string path = bytes_of(root.relative_path());
  const std::pair<const char*, std::string> fields[] = {
      {"{root}", full}, {"{ROOT}", upper}, {"{path}", "\\" + path}};
  for (const auto& [field, value] : fields) {
    size_t at = form.find(field);
    if (at != std::string::npos) form.replace(at, std::string(field).size(), value);
  }
  return form;
}

TEST_F(DirectoryForms, CdEntersEachForm) {
  for (const char* d : {"MAIL", "MY MAIL", "A", "A/B"}) stdfs::create_directories(root_ / d);
  put("F", "");
  for (const auto& c : kCdCases) {
    stdfs::current_path(root_ / "A");
    forget_directory_listing();
    const std::string directory = expand(c.form, root_);
    command_outcome got = run_command("CD " + directory);
    EXPECT_EQ(got, c.want ? command_done : command_invalid_directory) << directory;
    const stdfs::path want = !c.want ? root_ / "A" : *c.want ? root_ / c.want : root_;
    EXPECT_TRUE(stdfs::equivalent(stdfs::current_path(), want))
        << directory << ": in " << stdfs::current_path() << ", not " << want;
  }
}

// "CD" followed by nothing only shows where it is; so does the settings file's empty value.
TEST_F(DirectoryForms, EmptyCdStaysWhereItIs) {
  EXPECT_EQ(run_command("CD "), command_done);
  EXPECT_EQ(run_command("CD"), command_done);
  EXPECT_TRUE(stdfs::equivalent(stdfs::current_path(), root_));
}

#ifdef _WIN32
// A directory on another drive makes the run work there, drive included: a file named without
// a directory is made in that directory, not on the drive the run started on.
TEST_F(DirectoryForms, AnotherDriveBecomesTheCurrentDrive) {
  if (start_.root_name() == root_.root_name())
    GTEST_SKIP() << "the temporary folder " << root_ << " is on the start drive";
  stdfs::create_directories(root_ / "MAIL");
  stdfs::current_path(start_);
  forget_directory_listing();
  EXPECT_EQ(run_command("CD " + bytes_of(root_ / "MAIL")), command_done);
  EXPECT_EQ(stdfs::current_path().root_name(), root_.root_name());
  EXPECT_TRUE(stdfs::equivalent(stdfs::current_path(), root_ / "MAIL"));
  open_file("MSGNO.FIL", mode_output, 1);
  write_line(1, " 7 ");
  close_file(1);
  EXPECT_EQ(contents("MAIL/MSGNO.FIL"), " 7 \r\n");
  EXPECT_FALSE(stdfs::exists(start_ / "MSGNO.FIL"));
}
#endif

}  // namespace
