/*
 * Feeds command lines to run_command and checks both the outcome it returns and what it leaves on
 * disk. A table covers deleting, renaming and unknown commands, comparing the whole directory
 * after each line. The later tests mix commands with open_file, read_line and write_line, because
 * both sides must agree on how a name is spelled and which directory is current. That agreement is
 * state carried from one call to the next, so the order of calls within a test matters.
 */
#include "command.h"

#include <gtest/gtest.h>

#include <vector>

#include "channel.h"
#include "failure.h"
#include "name_index.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

class Command : public work_dir {};

using names_t = std::vector<std::string>;

// Compared as a vector, so a row's expected files must stand in the order names() returns them.
struct file {
  std::string name, holds;
  bool operator==(const file&) const = default;
};

std::ostream& operator<<(std::ostream& o, const file& f) {
  return o << f.name << "(" << f.holds << ")";
}

struct command_case {
  const char* line;
  names_t before;  // files of the directory, each holding its own name
  command_outcome want;
  std::vector<file> after;
};

// Names match in any case, but a rename's target is written as typed: "rename a b" on "A" leaves
// "b" holding "A". "RENAME A a" is refused because the target matches the source itself. The
// command word must match whole, so "DELETE A" and "RENAMEA B" are unknown.
const command_case kCommandCases[] = {
    {"DEL LOOKUP.IN", {"LOOKUP.IN", "X"}, command_done, {{"X", "X"}}},
    {"DEL LOOKUP.IN", {"lookup.in"}, command_done, {}},
    {"del lookup.in", {"LOOKUP.IN"}, command_done, {}},
    {"DEL HLOOKUP.OLD", {"HLOOKUP.BB"}, command_file_not_found, {{"HLOOKUP.BB", "HLOOKUP.BB"}}},
    {"DEL", {"X"}, command_file_not_found, {{"X", "X"}}},
    {"RENAME HLOOKUP.BB HLOOKUP.OLD",
     {"HLOOKUP.BB"},
     command_done,
     {{"HLOOKUP.OLD", "HLOOKUP.BB"}}},
    {"RENAME HLOOKUP.BB HLOOKUP.OLD",
     {"hlookup.bb"},
     command_done,
     {{"HLOOKUP.OLD", "hlookup.bb"}}},
    {"rename a b", {"A"}, command_done, {{"b", "A"}}},
    {"RENAME  A   B", {"A"}, command_done, {{"B", "A"}}},
    // A rename never overwrites: an existing target, in any case, stops it.
    {"RENAME HLOOKUP.BB HLOOKUP.OLD",
     {"HLOOKUP.BB", "HLOOKUP.OLD"},
     command_duplicate_or_not_found,
     {{"HLOOKUP.BB", "HLOOKUP.BB"}, {"HLOOKUP.OLD", "HLOOKUP.OLD"}}},
    {"RENAME HLOOKUP.BB HLOOKUP.OLD",
     {"HLOOKUP.BB", "hlookup.old"},
     command_duplicate_or_not_found,
     {{"HLOOKUP.BB", "HLOOKUP.BB"}, {"hlookup.old", "hlookup.old"}}},
    {"RENAME A a", {"A"}, command_duplicate_or_not_found, {{"A", "A"}}},
    {"RENAME HLOOKUP.NEW HLOOKUP.BB",
     {"HLOOKUP.BB"},
     command_duplicate_or_not_found,
     {{"HLOOKUP.BB", "HLOOKUP.BB"}}},
    {"RENAME A", {"A"}, command_duplicate_or_not_found, {{"A", "A"}}},
    {"COPY A B", {"A"}, command_unknown, {{"A", "A"}}},
    {"DELETE A", {"A"}, command_unknown, {{"A", "A"}}},
    {"RENAMEA B", {"A"}, command_unknown, {{"A", "A"}}},
    {"", {"A"}, command_unknown, {{"A", "A"}}},
};

TEST_F(Command, Outcomes) {
  for (const auto& c : kCommandCases) {
    // All rows share one fixture directory; without this, files left by one row would show up in
    // the next row's result.
    for (const std::string& n : names()) remove_tree(dir_ / n);
    // Holding its original name lets a file be traced through a rename.
    for (const std::string& n : c.before) put(n, n);
    EXPECT_EQ(run_command(c.line), c.want) << c.line;
    std::vector<file> after;
    for (const std::string& n : names()) after.push_back({n, contents(n)});
    EXPECT_EQ(after, c.after) << c.line;
  }
}

TEST_F(Command, RenameMovesTheBytes) {
  put("HLOOKUP.NEW", "new\r\n");
  EXPECT_EQ(run_command("RENAME HLOOKUP.NEW HLOOKUP.BB"), command_done);
  EXPECT_EQ(contents("HLOOKUP.BB"), "new\r\n");
  EXPECT_EQ(failure_of([] { open_file("HLOOKUP.NEW", mode_input, 1); }), kFileNotFound);
  // Opened in lower case although the rename wrote capitals.
  open_file("hlookup.bb", mode_input, 1);
  EXPECT_EQ(read_line(1), "new");
}

// The rotation of the lookup file on a station whose files are in lower case: every file keeps
// the spelling it had when the directory was first looked at.
TEST_F(Command, CreatedNamesTakeTheSpellingOfTheFirstListing) {
  put("hlookup.bb", "old\r\n");
  put("hlookup.old", "older\r\n");
  put("lookup.in", "R:1\r\n");
  open_file("HLOOKUP.NEW", mode_output, 1);
  write_line(1, "new");
  close_all();
  // The old copy must go first, since a rename refuses an existing target; each later step
  // likewise needs the name freed by the one before.
  EXPECT_EQ(run_command("DEL HLOOKUP.OLD"), command_done);
  EXPECT_EQ(run_command("RENAME HLOOKUP.BB HLOOKUP.OLD"), command_done);
  EXPECT_EQ(run_command("RENAME HLOOKUP.NEW HLOOKUP.BB"), command_done);
  EXPECT_EQ(run_command("DEL LOOKUP.IN"), command_done);
  EXPECT_EQ(names(), (names_t{"hlookup.bb", "hlookup.old"}));
  EXPECT_EQ(contents("hlookup.bb"), "new\r\n");
  EXPECT_EQ(contents("hlookup.old"), "old\r\n");

  open_file("LOOKUP.IN", mode_append, 1);  // created again under its first spelling
  close_all();
  EXPECT_EQ(names(), (names_t{"hlookup.bb", "hlookup.old", "lookup.in"}));
}

TEST_F(Command, ChangeDirectory) {
  make_dir(dir_ / "msgs");
  write_file(dir_ / "msgs/BB1.MSG", "in msgs\r\n");
  put("BB1.MSG", "at home\r\n");
  // Tells which directory is current by which BB1.MSG it reads. Closing number 1 frees it for the
  // next call.
  auto first_line = [] {
    open_file("bb1.msg", mode_input, 1);
    Text t = read_line(1);
    close_file(1);
    return t;
  };
  EXPECT_EQ(first_line(), "at home");

  // The / binds tighter than +, so the path is joined before "CD " is put in front.
  EXPECT_EQ(run_command("CD " + dir_ / "msgs"), command_done);
  EXPECT_EQ(first_line(), "in msgs");

  EXPECT_EQ(run_command("CD " + dir_ / "missing"), command_invalid_directory);
  EXPECT_EQ(first_line(), "in msgs");
  EXPECT_EQ(run_command("CD "), command_done);
  EXPECT_EQ(run_command("CD"), command_done);
  EXPECT_EQ(first_line(), "in msgs");

  EXPECT_EQ(run_command("cd " + dir_.path), command_done);
  EXPECT_EQ(first_line(), "at home");
  // Only one blank separates the command from its argument; the second becomes part of the name,
  // which then matches no directory.
  EXPECT_EQ(run_command("CD  " + dir_ / "msgs"), command_invalid_directory);  // " /tmp/..."
  EXPECT_EQ(first_line(), "at home");
  // A relative name works here because the failed CD before it left the run in dir_.
  EXPECT_EQ(run_command("CD msgs"), command_done);
  EXPECT_EQ(first_line(), "in msgs");
}

TEST(RunCommand, LongestLineIs124Characters) {
  const Text unknown = "X";
  // 1 + 123 = 124 characters still gets an ordinary outcome; one more raises a failure instead of
  // returning one.
  EXPECT_EQ(run_command(unknown + Text(123, 'y')), command_unknown);
  EXPECT_EQ(failure_of([&] { run_command(unknown + Text(124, 'y')); }), kIllegalFunctionCall);
  // 3 + 122 = 125: the limit counts the whole line and holds for a known command too, ahead of any
  // invalid directory outcome.
  EXPECT_EQ(failure_of([] { run_command("CD " + Text(122, 'd')); }), kIllegalFunctionCall);
}

}  // namespace
