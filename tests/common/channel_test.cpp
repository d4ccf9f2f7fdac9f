#include "channel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "failure.h"
#include "fault_seam.h"
#include "file_system.h"
#include "name_index.h"
#include "number.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

// Both fixtures add nothing to work_dir; the two names only group the tests, reading and writing
// in one, the letter case of file names in the other.
class ChannelFile : public work_dir {};
class FileNames : public work_dir {};

// The same byte as \x1a in the literals below. Where a hex digit follows, as in the row with "B"
// after it, Text(1, kZ) is needed: "\x1aB" would be taken as a single escape.
const char kZ = 26;  // Ctrl-Z

// One read of a script: L read_line, N read_number, E at_end.
struct step {
  // The switch in ReadScripts has no default: another letter would read nothing, and the step
  // would be judged on an empty text.
  char op;
  // For N the text goes through strtof before the comparison, so "1500" matches the input "1.5E3".
  // Not looked at when a failure is expected.
  Text want;  // the text; for N the number in decimal; for E "yes" or "no"
  // The failure number the read must raise; 0 means that it succeeds and `want` is compared.
  int failure = 0;
};

// The steps run in order on one open channel, so each begins where the one before stopped. A
// script need not reach the end of the file.
struct read_case {
  const char* name;
  Text bytes;
  std::vector<step> steps;
};

// The wanted text stays empty because ReadScripts compares none after an expected failure.
step fails(char op, int failure) {
  return {op, "", failure};
}
// Meant for L, F and N: at_end answers "yes" at the end instead of raising.
step past_end(char op) {
  return fails(op, kInputPastEndOfFile);
}

// 32767 bytes is the longest line or field a read gives back; one byte more, as in kTooLong,
// raises kOutOfStringSpace.
const Text kLong(32767, 'x');
const Text kTooLong(32768, 'x');
// Exactly at the limit, and read as an empty text, since NUL bytes are counted but not kept.
const Text kNuls(32767, '\0');
// In kBlock + "\r\n" the CR is byte 16384, the last of the block, and the LF is the first byte of
// the next, so the pair has to be recognised across two reads.
const Text kBlock(16383, 'a');  // with one more byte it fills a 16 KiB read block

const read_case kReadCases[] = {
    // read_line and at_end
    {"line then end", "x\r\n", {{'L', "x"}, {'E', "yes"}, past_end('L')}},
    {"empty line after", "x\r\n\r\n", {{'L', "x"}, {'E', "no"}, {'L', ""}, {'E', "yes"}}},
    {"CR CR LF", "x\r\r\ny", {{'L', "x"}, {'L', ""}, {'L', "y"}, {'E', "yes"}}},
    {"Ctrl-Z ends the data",
     "A\r\n" + Text(1, kZ) + "B\r\n",
     {{'L', "A"}, {'E', "yes"}, past_end('L'), past_end('N'), {'E', "yes"}}},
    {"Ctrl-Z inside a line", "ab" + Text(1, kZ) + "cd\r\n", {{'L', "ab"}, {'E', "yes"}}},
    {"empty file", "", {{'E', "yes"}, past_end('L'), past_end('N')}},
    {"only Ctrl-Z", Text(1, kZ), {{'E', "yes"}, past_end('L')}},
    {"LF inside a line", "a\nb\r\nc", {{'L', "a\nb"}, {'L', "c"}, {'E', "yes"}}},
    {"CR after LF is kept", "a\n\rb\rc", {{'L', "a\n\rb"}, {'L', "c"}}},
    {"LF CR CR", "a\n\r\rc", {{'L', "a\n\r"}, {'L', "c"}}},
    {"LF CR LF", "a\n\r\nb\r\n", {{'L', "a\n\r\nb"}, {'E', "yes"}}},
    {"LF-only line ends", "a\nb\nc\n", {{'L', "a\nb\nc\n"}, {'E', "yes"}}},
    {"CR alone ends a line", "a\rb", {{'L', "a"}, {'L', "b"}, {'E', "yes"}}},
    {"NUL dropped", Text("a\0b\r\n\0", 6), {{'L', "ab"}, {'E', "no"}, {'L', ""}, {'E', "yes"}}},
    {"no line end", "no end", {{'L', "no end"}, {'E', "yes"}}},
    {"nothing trimmed", " a, \"b\" \t\r\n", {{'L', " a, \"b\" \t"}}},
    {"longest line", kLong + "\r\nz", {{'L', kLong}, {'L', "z"}}},
    {"longest line at the end", kLong, {{'L', kLong}, {'E', "yes"}}},
    {"line too long", kTooLong + "\r\n", {fails('L', kOutOfStringSpace)}},
    // NUL bytes count towards the longest line or number, so no read takes in more.
    {"longest line of NUL bytes", kNuls + "\r\nz", {{'L', ""}, {'L', "z"}}},
    {"NUL bytes make a line too long",
     kLong.substr(1) + Text(2, '\0') + "\r\n",
     {fails('L', kOutOfStringSpace)}},
    {"a zero-filled file",
     Text(200000, '\0'),
     {fails('L', kOutOfStringSpace), fails('L', kOutOfStringSpace), {'E', "no"}}},
    {"NUL bytes make a number too long", kNuls + "1", {fails('N', kOutOfStringSpace)}},
    {"CR LF across a block edge", kBlock + "\r\nb\r\n", {{'L', kBlock}, {'L', "b"}, {'E', "yes"}}},
    {"LF CR across a block edge", kBlock + "\n\rz\r\n", {{'L', kBlock + "\n\rz"}, {'E', "yes"}}},
    {"Ctrl-Z at a block start", kBlock + "\r" + Text(1, kZ), {{'L', kBlock}, {'E', "yes"}}},
    {"line over several blocks",
     Text(20000, 'q') + "\r\n" + Text(20000, 'r'),
     {{'L', Text(20000, 'q')}, {'L', Text(20000, 'r')}, {'E', "yes"}}},

    // read_number
    {"number with blanks", " 1234 \r\n", {{'N', "1234"}, {'E', "yes"}}},
    {"two numbers on a line", "12 34\r\n", {{'N', "12"}, {'N', "34"}, {'E', "yes"}}},
    {"number on an empty line", "\r\n", {{'N', "0"}, {'E', "yes"}}},
    {"letters after a number", "12AB\r\n", {{'N', "12"}, {'E', "yes"}}},
    {"numbers and commas", "1,2\r\n", {{'N', "1"}, {'N', "2"}}},
    {"blanks before a comma", "  -5  ,7", {{'N', "-5"}, {'N', "7"}, {'E', "yes"}}},
    {"exponent", "1.5E3", {{'N', "1500"}}},
    {"quote is ordinary", "\"12\"", {{'N', "0"}, {'E', "yes"}}},
    {"LF dropped in a number", "1\n2\r\n", {{'N', "12"}}},
    {"number, blank, line end", "12 \r\nx", {{'N', "12"}, {'L', "x"}}},
    {"number, blanks, word", "12  x", {{'N', "12"}, {'L', "x"}}},
    {"stored number line", " 65536 \r\n", {{'N', "65536"}, {'E', "yes"}}},
    {"only blanks before a number", "   ", {past_end('N')}},
    {"number too large", "9E99\r\n", {fails('N', kOverflow)}},
};

// Every script twice: its lines read by read_line, then as views by read_line_view.
TEST_F(ChannelFile, ReadScripts) {
  for (const auto& c : kReadCases) {
    for (const bool view : {false, true}) {
      put("IN.TXT", c.bytes);
      open_file("IN.TXT", mode_input, 1);
      Text scratch;
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const step& s = c.steps[i];
        Text got;
        float number = 0;
        int failure = failure_of([&] {
          switch (s.op) {
            case 'L':
              got = view ? Text(read_line_view(1, scratch)) : read_line(1);
              break;
            case 'N':
              number = read_number(1);
              break;
            case 'E':
              got = at_end(1) ? "yes" : "no";
              break;
          }
        });
        const std::string where = std::string(c.name) + (view ? " (views)" : "") + ", step " +
                                  std::to_string(i + 1) + " " + s.op;
        EXPECT_EQ(failure, s.failure) << where;
        if (s.failure) continue;
        if (s.op == 'N')
          EXPECT_EQ(number, std::strtof(s.want.c_str(), nullptr)) << where;
        else
          EXPECT_EQ(visible(got), visible(s.want)) << where;
      }
      close_file(1);
    }
  }
}

// After the end has been found once, every read of the channel reports it.
TEST_F(ChannelFile, EndMarkStaysSet) {
  put("IN.TXT", "a\r\n");
  open_file("IN.TXT", mode_input, 1);
  EXPECT_EQ(read_line(1), "a");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(at_end(1)) << i;
    EXPECT_EQ(failure_of([] { read_line(1); }), kInputPastEndOfFile) << i;
    EXPECT_EQ(failure_of([] { read_number(1); }), kInputPastEndOfFile) << i;
  }
}

// What a check of a file learns beside its lines: the NUL bytes dropped, and how the data
// ended (a Ctrl-Z inside a line or at its start, and the bytes after it no read ever sees).
TEST_F(ChannelFile, WhatTheLinesDoNotShow) {
  const Text z(1, kZ);
  struct end_case {
    const char* name;
    Text bytes;
    // The number of read_line calls made until at_end says yes. A last line without a line end
    // counts as one.
    int lines;
    // Every NUL read counts, wherever it stands: "a\0b", then a line of two NULs, makes 3, and
    // that second line reads as empty.
    long nul_bytes;
    // at_ctrl_z tells a Ctrl-Z from the physical end of the file; within_line says that the data
    // stopped before their last line had its line end. The two are independent, and the rows hold
    // all four combinations.
    bool at_ctrl_z, within_line;
    // Further Ctrl-Z bytes are left out of this count: after the first Ctrl-Z in "a\r" z "b" z "c"
    // z stand four bytes, of which "b" and "c" count, giving 2.
    long bytes_after;
  };
  const end_case cases[] = {
      {"physical end after a line end", "a\r\nb\r\n", 2, 0, false, false, 0},
      {"physical end inside a line", "a\r\nb", 2, 0, false, true, 0},
      {"empty file", "", 0, 0, false, false, 0},
      {"Ctrl-Z as the last byte", "a\r\n" + z, 1, 0, true, false, 0},
      {"Ctrl-Z padding only", "a\r\n" + z + z + z, 1, 0, true, false, 0},
      {"Ctrl-Z at a line start, bytes after", "a\r\n" + z + "b\r\n", 1, 0, true, false, 3},
      {"Ctrl-Z inside a line", "ab" + z + "cd", 1, 0, true, true, 2},
      {"Ctrl-Z first", z + "abc", 0, 0, true, false, 3},
      {"Ctrl-Z bytes after it not counted", "a\r" + z + "b" + z + "c" + z, 1, 0, true, false, 2},
      {"Ctrl-Z at a block start", kBlock + "\r" + z + "x", 1, 0, true, false, 1},
      {"bytes after a Ctrl-Z over many blocks", "a" + z + Text(200000, 'y'), 1, 0, true, true,
       200000},
      {"NUL bytes dropped", Text("a\0b\r\n\0\0\r\n", 9), 2, 3, false, false, 0},
      {"NUL in a plain-looking block", kBlock + Text(1, '\0') + "\r\n", 1, 1, false, false, 0},
  };
  for (const auto& c : cases) {
    put("IN.TXT", c.bytes);
    open_file("IN.TXT", mode_input, 1);
    // Asked before any read, the answer is all false and 0, even for the row whose first byte is a
    // Ctrl-Z: opening the file does not look for the end.
    const data_end before = data_end_of(1);
    EXPECT_FALSE(before.at_ctrl_z || before.within_line || before.bytes_after) << c.name;
    int lines = 0;
    // The loop has to run until at_end says yes, because the end is recorded only when a read or
    // at_end meets it.
    while (!at_end(1)) {
      read_line(1);
      ++lines;
    }
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(nul_bytes_dropped(1), c.nul_bytes) << c.name;
    for (int call = 1; call <= 2; ++call) {  // the second call gives the same answer
      const data_end end = data_end_of(1);
      EXPECT_EQ(end.at_ctrl_z, c.at_ctrl_z) << c.name << ", call " << call;
      EXPECT_EQ(end.within_line, c.within_line) << c.name << ", call " << call;
      EXPECT_EQ(end.bytes_after, c.bytes_after) << c.name << ", call " << call;
    }
    // Counting the bytes after a Ctrl-Z must not make them readable: the channel still stands at
    // its end after data_end_of.
    EXPECT_TRUE(at_end(1)) << c.name;
    EXPECT_EQ(failure_of([] { read_line(1); }), kInputPastEndOfFile) << c.name;
    close_file(1);
  }
}

// Of the bytes after a Ctrl-Z, the line ends are counted apart: only line ends after it leave
// the Ctrl-Z the end mark of the file.
TEST_F(ChannelFile, TheLineEndsAfterACtrlZ) {
  const Text z(1, kZ);
  struct after_case {
    Text bytes;
    // line_ends counts CR and LF bytes singly, not pairs, and is part of bytes_after. When the two
    // are equal, nothing but line ends follows the Ctrl-Z.
    long bytes_after, line_ends;
  };
  // Traced on the fourth row: after the Ctrl-Z come CR, LF, "b", CR, LF, so 5 bytes with 4 of them
  // line ends. The third row has a second Ctrl-Z between its line ends, which is in neither count.
  // The last row runs over several read blocks.
  const after_case cases[] = {
      {"a\r\n" + z, 0, 0},
      {"a\r\n" + z + "\r\n", 2, 2},
      {"a\r\n" + z + "\r\n" + z + "\n\r", 4, 4},
      {"a" + z + "\r\nb\r\n", 5, 4},
      {"a\r\n" + z + Text(70000, '\n') + "b", 70001, 70000},
  };
  for (const auto& c : cases) {
    put("IN.TXT", c.bytes);
    open_file("IN.TXT", mode_input, 1);
    while (!at_end(1)) read_line(1);
    const data_end end = data_end_of(1);
    // Only the first 20 bytes go into the message, since the longest row holds more than 70000.
    EXPECT_EQ(end.bytes_after, c.bytes_after) << visible(c.bytes.substr(0, 20));
    EXPECT_EQ(end.line_end_bytes_after, c.line_ends) << visible(c.bytes.substr(0, 20));
    close_file(1);
  }
}

TEST_F(ChannelFile, SameFileOnTwoInputChannelsReadsIndependently) {
  put("IN.TXT", "one\r\ntwo\r\n");
  open_file("IN.TXT", mode_input, 1);
  // The lower-case spelling reaches the same file, and a second input channel on it is allowed.
  // Each channel keeps its own place: channel 2 still reads "one" after channel 1 has read both
  // lines.
  open_file("in.txt", mode_input, 2);
  EXPECT_EQ(read_line(1), "one");
  EXPECT_EQ(read_line(1), "two");
  EXPECT_EQ(read_line(2), "one");
}

// A second reading from the start gives what the first gave, of the file the channel was opened
// on, though another file has taken its name meanwhile (as a run puts a new lookup file in
// place), and what the first reading noted (NUL bytes, the end after a Ctrl-Z) starts afresh.
TEST_F(ChannelFile, ReadAgainFromStartReadsTheSameOpenFile) {
  Text many;  // across the first small block and the large ones after it
  for (int i = 0; i < 20000; ++i) many += "line " + std::to_string(i) + "\r\n";
  const Text bytes = many + Text("n\0ul\r\nlast", 10) + Text(1, kZ) + "after\r\n";
  put("IN.TXT", bytes);
  put("NEW.TXT", "another file\r\n");
  open_file("IN.TXT", mode_input, 1);
  const auto read_all = [] {
    std::vector<Text> lines;
    while (!at_end(1)) lines.push_back(read_line(1));
    return lines;
  };
  const std::vector<Text> first = read_all();
  ASSERT_EQ(first.size(), 20002u);
  EXPECT_EQ(first.back(), "last");
  EXPECT_EQ(nul_bytes_dropped(1), 1);
  EXPECT_EQ(data_end_of(1).bytes_after, 7);
  ASSERT_EQ(std::rename((dir_ / "NEW.TXT").c_str(), (dir_ / "IN.TXT").c_str()), 0);
  read_again_from_start(1);
  EXPECT_EQ(nul_bytes_dropped(1), 0);
  EXPECT_FALSE(data_end_of(1).at_ctrl_z);
  EXPECT_EQ(read_all(), first);
  EXPECT_EQ(nul_bytes_dropped(1), 1);
  EXPECT_EQ(data_end_of(1).bytes_after, 7);
  close_file(1);
  open_file("IN.TXT", mode_output, 2);
  EXPECT_EQ(failure_of([] { read_again_from_start(2); }), kInputPastEndOfFile);
  close_file(2);
}

// A line that the merge's test refuses: it begins with "!".
bool passes(std::string_view line, const void*) {
  // The test for an empty line comes first, as line[0] may not be read there. The unnamed pointer
  // fills the place where copy_usual_lines passes its caller's value, nullptr here.
  return line.empty() || line[0] != '!';
}

// `passes`, writing each line it takes to channel 2.
bool pass_and_write(std::string_view line, const void*) {
  if (!passes(line, nullptr)) return false;
  write_line(2, line);
  return true;
}

// How pass_on takes the runs of usual lines between the lines it reads itself.
enum class usual_runs { none, copied, read };

// IN.TXT passed on to OUT.TXT line by line, every line that `passes` refuses marked with "#":
// by read_line and write_line alone, or as the merge does it, the runs of usual lines that
// pass copied in one piece in between (or read in runs, each line written by the caller's own
// test). Gives the failure met and the lines taken in runs.
std::pair<int, long> pass_on(usual_runs runs) {
  long copied = 0;
  open_file("IN.TXT", mode_input, 1);
  open_file("OUT.TXT", mode_output, 2);
  const int failure = failure_of([&] {
    while (!at_end(1)) {
      if (runs != usual_runs::none) {
        copied += runs == usual_runs::copied ? copy_usual_lines(1, 2, passes, nullptr)
                                             : read_usual_lines(1, pass_and_write, nullptr);
        if (at_end(1)) break;
      }
      const Text line = read_line(1);
      write_line(2, passes(line, nullptr) ? line : "#" + line);
    }
  });
  close_all();
  return {failure, copied};
}

// The copy of the usual lines, and their reading in runs, leave what reading and writing them one
// by one leaves, and take exactly the lines they may: whole in the buffer, ended by CR LF,
// without a control byte (LF, NUL, Ctrl-Z, TAB ...; bytes from 27 up, the high ones too, are
// none), and passing the caller's test.
TEST_F(ChannelFile, CopiedLinesAreWhatReadingAndWritingThemGives) {
  Text many;  // lines across the first small block and the large ones after it
  for (int i = 0; i < 5000; ++i) many += (i % 7 ? "line " : "!line ") + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    Text bytes;
    long copied;
    long at_block_edges;  // lines that may cross the end of a block, left to the caller
  } cases[] = {
      {"usual lines", "a\r\nbb\r\n\r\nccc\r\n", 4, 0},
      {"a refused line is read by the caller", "a\r\n!b\r\nc\r\n", 2, 0},
      {"an LF inside a line", "a\r\nb\nc\r\nd\r\n", 2, 0},
      {"a NUL inside a line", Text("a\r\nb\0c\r\nd\r\n", 11), 2, 0},
      {"a CR alone", "a\rb\r\nc\r\n", 2, 0},
      {"CR CR LF", "x\r\r\ny\r\n", 2, 0},  // "" and "y" after the caller's "x"
      {"a CR after an LF", "a\n\rb\r\nc\r\n", 1, 0},
      {"Ctrl-Z at a line start", "a\r\n" + Text(1, kZ) + "b\r\n", 1, 0},
      {"Ctrl-Z inside a line", "a\r\nb\x1a\r\n", 1, 0},
      {"Ctrl-Z after a CR", "a\r\x1a\n", 0, 0},
      {"no line end at the end", "a\r\nb", 1, 0},
      {"a TAB, read by the caller", "a\tb\r\nc\r\n", 1, 0},
      {"another control byte, read by the caller", "a\x0b\x7f\r\nc\r\n", 1, 0},
      {"bytes 27 and up", "\x1b\x80\x9a\x9b\xff\x7f 0123456789\r\nc\r\n", 2, 0},
      {"a TAB after seven bytes", "a\r\n0123456\tb\r\nc\r\n", 2, 0},
      {"a TAB after eight bytes", "a\r\n01234567\tb\r\nc\r\n", 2, 0},
      {"a TAB after high bytes", "a\r\n\xff\x9b\xff\xff\x9b\xff\t\r\nc\r\n", 2, 0},
      {"many lines over several blocks", many, 5000 - 715, 2},
      {"the longest line", Text(20000, 'q') + "\r\n" + kLong + "\r\nz\r\n", 3, 1},
      {"a line too long is not copied", Text(20000, 'q') + "\r\n" + kTooLong + "\r\nz\r\n", 1, 1},
  };
  for (const auto& c : cases) {
    put("IN.TXT", c.bytes);
    const int read_failure = pass_on(usual_runs::none).first;
    const Text read = contents("OUT.TXT");
    for (const usual_runs runs : {usual_runs::copied, usual_runs::read}) {
      const char* way = runs == usual_runs::copied ? "copied" : "read";
      const auto [failure, copied] = pass_on(runs);
      EXPECT_EQ(failure, read_failure) << c.name << ", " << way;
      EXPECT_TRUE(contents("OUT.TXT") == read)
          << c.name << ", " << way << ": " << visible(contents("OUT.TXT"));
      EXPECT_LE(copied, c.copied) << c.name << ", " << way;
      EXPECT_GE(copied, c.copied - c.at_block_edges) << c.name << ", " << way;
    }
  }
}

// `write` is a plain function pointer, so the lambdas of the table capture nothing and name
// channel 1 themselves; the test must have opened it.
struct write_case {
  const char* name;
  void (*write)();
  Text want;
};

// A number line has a blank in the place of a plus sign and one blank after the number: " 1234 "
// but "-5 ". A fraction below one has no leading zero, and 1e7 turns to exponent form. Text lines
// are not changed at all: the five bytes with CR, NUL, LF and Ctrl-Z inside come out as given,
// with CR LF added.
const write_case kWriteCases[] = {
    {"empty line", [] { write_line(1, ""); }, "\r\n"},
    {"text line", [] { write_line(1, "abc"); }, "abc\r\n"},
    {"bytes as they stand", [] { write_line(1, Text("a\r\0\n\x1a", 5)); },
     Text("a\r\0\n\x1a\r\n", 7)},
    {"1234", [] { write_number_line(1, 1234); }, " 1234 \r\n"},
    {"0", [] { write_number_line(1, 0); }, " 0 \r\n"},
    {"-5", [] { write_number_line(1, -5); }, "-5 \r\n"},
    {"65536", [] { write_number_line(1, 65536); }, " 65536 \r\n"},
    {"0.5", [] { write_number_line(1, 0.5f); }, " .5 \r\n"},
    {"1E+07", [] { write_number_line(1, 1e7f); }, " 1E+07 \r\n"},
    {"several",
     [] {
       write_line(1, "R:1");
       write_number_line(1, 7);
       write_line(1, "x");
     },
     "R:1\r\n 7 \r\nx\r\n"},
};

TEST_F(ChannelFile, WrittenBytes) {
  for (const auto& c : kWriteCases) {
    for (channel_mode mode : {mode_output, mode_append}) {
      // For output the old content has to disappear; for append the file starts empty. That way
      // the same wanted bytes hold for both modes.
      put("OUT.TXT", mode == mode_output ? "old content\r\n" : "");
      open_file("OUT.TXT", mode, 1);
      c.write();
      // Written lines wait in the channel's buffer, so the file has to be closed before its bytes
      // are compared.
      close_file(1);
      EXPECT_EQ(visible(contents("OUT.TXT")), visible(c.want))
          << c.name << (mode == mode_output ? " (output)" : " (append)");
    }
  }
}

// More than one output buffer: every byte arrives once, in order, and nothing of the former
// content stays behind.
TEST_F(ChannelFile, LongOutputReachesTheFileWhole) {
  const struct {
    channel_mode mode;
    // `kept` is what must stand before the new lines: nothing for output, the text without its
    // closing Ctrl-Z for append, and an unfinished last line completed with CR LF.
    Text before, kept;
  } cases[] = {
      {mode_output, Text(300000, 'o'), ""},
      {mode_append, "A\r\n\x1a", "A\r\n"},
      {mode_append, Text(70000, 'p'), Text(70000, 'p') + "\r\n"},  // its line ended first
  };
  for (const auto& c : cases) {
    put("BIG.TXT", c.before);
    // Built up beside the channel as the model of the whole file, starting from the part of the
    // old content that stays.
    std::string want = c.kept;
    open_file("BIG.TXT", c.mode, 1);
    for (int i = 0; i < 20000; ++i) {
      Text line = "line " + std::to_string(i);
      write_line(1, line);
      want += line + "\r\n";
    }
    // A single line of the greatest readable length follows the many short ones, so that the
    // buffer also has to deal with one large piece.
    write_line(1, kLong);
    want += kLong + "\r\n";
    close_file(1);
    // The lines come to 261659 bytes: 228890 for the 20000 short ones and 32769 for the long one.
    // Below 131072 the test would no longer show what it is for, hence an ASSERT that ends it.
    ASSERT_GT(want.size() - c.kept.size(), size_t{2 * 65536});
    std::string got = contents("BIG.TXT");
    EXPECT_EQ(got.size(), want.size()) << c.mode << ", " << c.before.size() << " bytes before";
    // Compared as a truth value, so that a mismatch does not print both texts of several hundred
    // thousand bytes.
    EXPECT_TRUE(got == want) << c.mode << ", " << c.before.size() << " bytes before";
  }
}

// Each channel is closed and written out even when another one fails; the first failure is
// raised afterwards.
TEST_F(ChannelFile, CloseAllClosesEveryChannelThoughOneFails) {
  open_file("ONE.TXT", mode_output, 1);
  open_file("TWO.TXT", mode_output, 2);
  write_line(1, "1");
  write_line(2, "2");
  // Installed after both lines were written, while they still wait in their buffers: the first
  // system write is then the one close_all makes for channel 1.
  install_fault_seam({op_write, 1, ENOSPC});
  EXPECT_EQ(failure_of([] { close_all(); }), kDiskFull);
  EXPECT_EQ(contents("TWO.TXT"), "2\r\n");
  // An empty file name means a closed channel; the one whose write failed must not stay open
  // either.
  for (int ch : {1, 2}) EXPECT_EQ(channel_file_name(ch), "") << ch;
}

TEST_F(ChannelFile, OutputOpenedAndClosedLeavesAnEmptyFile) {
  put("OLD.TXT", "old\r\n");
  // Opening for output is enough to drop the old content or to create the file, even when no line
  // follows.
  open_file("OLD.TXT", mode_output, 1);
  close_file(1);
  EXPECT_EQ(contents("OLD.TXT"), "");
  open_file("NEW.TXT", mode_output, 1);
  close_file(1);
  EXPECT_EQ(contents("NEW.TXT"), "");
}

// A file opened for output is a new one: whatever had the name goes (a second name of another
// file, a link to one), and the other file keeps every byte. Appending never goes through a
// second name or a link: such a file is refused, and both names keep their bytes.
TEST_F(ChannelFile, NothingIsWrittenThroughAnotherName) {
  struct name_case {
    const char* what;
    // ::link and ::symlink both take the existing name first and the new one second, so either
    // fits here.
    int (*make)(const char* other, const char* name);
    channel_mode mode;
    int want;  // failure of the open; 0 when it opens and the line reaches OLD.TXT alone
  };
  const name_case cases[] = {
      {"output: a second name", ::link, mode_output, 0},
      {"output: a symbolic link", ::symlink, mode_output, 0},
      {"append: a second name", ::link, mode_append, kPathFileAccessError},
      {"append: a symbolic link", ::symlink, mode_append, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    put("OTHER.TXT", "other\r\n");
    // The row before left an OLD.TXT, and neither kind of link can be made over a name that
    // exists. In the first row there is nothing to remove, so the result is not looked at.
    std::remove((dir_ / "OLD.TXT").c_str());
    ASSERT_EQ(c.make((dir_ / "OTHER.TXT").c_str(), (dir_ / "OLD.TXT").c_str()), 0) << c.what;
    // The link was made by a direct system call, which the program's listing of the directory
    // knows nothing of.
    forget_directory_listing();
    int got = failure_of([&] {
      open_file("OLD.TXT", c.mode, 1);
      write_line(1, "new");
      close_file(1);
    });
    // Clears whatever a refused open or a failed write left, so that channel 1 is free for the
    // next row.
    abandon_all_channels();
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(contents("OTHER.TXT"), "other\r\n") << c.what;
    // After a refusal OLD.TXT is still another name for OTHER.TXT and shows its bytes; after an
    // output it is a file of its own.
    EXPECT_EQ(contents("OLD.TXT"), c.want ? "other\r\n" : "new\r\n") << c.what;
  }
}

// The old file goes before the new one is made: a failed deletion keeps it and opens nothing,
// and a name taken again in between is refused, not written through.
TEST_F(ChannelFile, OutputWhoseOldFileCannotGoWritesNothing) {
  put("OLD.TXT", "old\r\n");
  // The first deletion is refused, which is the step that has to come before the new file is made.
  install_fault_seam({op_unlink, 1, EACCES});
  EXPECT_EQ(failure_of([] { open_file("OLD.TXT", mode_output, 1); }), kPermissionDenied);
  EXPECT_TRUE(fault_met());
  // No file was opened at all: when the deletion fails, the run must not go on to create or
  // truncate under the old name.
  EXPECT_EQ(call_count(op_open), 0);
  EXPECT_EQ(contents("OLD.TXT"), "old\r\n");
  EXPECT_EQ(channel_file_name(1), "");

  put("OTHER.TXT", "other\r\n");
  // fs.open is replaced by a lambda without captures, which can reach these paths only because
  // they are static. They are assigned separately so that a repeated run of the test takes its own
  // directory.
  static std::string other, old;
  other = dir_ / "OTHER.TXT";
  old = dir_ / "OLD.TXT";
  // Puts the name back as a second name of OTHER.TXT at the last moment, after the old file was
  // deleted and before the real open. An open that accepted an existing file would then write into
  // OTHER.TXT.
  fs.open = [](const char* name, open_kind kind) {
    if (kind == open_writing) ::link(other.c_str(), old.c_str());  // another program, just then
    return real_file_system().open(name, kind);
  };
  EXPECT_EQ(failure_of([] { open_file("OLD.TXT", mode_output, 1); }), kPathFileAccessError);
  // Restores the whole table, so that nothing after this goes through the lambda and its link.
  fs = real_file_system();
  EXPECT_EQ(contents("OTHER.TXT"), "other\r\n");
  EXPECT_EQ(channel_file_name(1), "");
}

// `after` shows the bytes and `read_back` what a reader makes of them. The two can differ: a
// Ctrl-Z that is left in front of the new line hides it.
struct append_case {
  const char* name;
  Text before;
  Text after;      // after write_line "B"
  Text read_back;  // the lines a reader then finds, each followed by "|"
};

// A Ctrl-Z counts as an end mark to write over when it is among the last 128 bytes, and the first
// such one is taken. The new line overwrites from there and the file is not cut: in
// "A\r\n\x1aXYZWV" the three bytes "B\r\n" replace the Ctrl-Z, X and Y, and "ZWV" stays. With 129
// bytes the mark is left alone, the line goes to the end and a reader stops at "A". An unfinished
// line costs two bytes more: 127 bytes of p lose 4, leaving 123.
const append_case kAppendCases[] = {
    {"no Ctrl-Z", "A\r\n", "A\r\nB\r\n", "A|B|"},
    {"empty file", "", "B\r\n", "B|"},
    {"Ctrl-Z at the end", "A\r\n\x1a", "A\r\nB\r\n", "A|B|"},
    {"only a Ctrl-Z", "\x1a", "B\r\n", "B|"},
    {"Ctrl-Z with bytes after it", "A\r\n\x1aXYZWV", "A\r\nB\r\nZWV", "A|B|ZWV|"},
    {"first of two Ctrl-Z", "A\r\n\x1a\x1a\x1a\x1a", "A\r\nB\r\n\x1a", "A|B|"},
    {"Ctrl-Z 128 bytes before the end", "A\r\n\x1a" + Text(127, 'p'), "A\r\nB\r\n" + Text(125, 'p'),
     "A|B|" + Text(125, 'p') + "|"},
    {"Ctrl-Z 129 bytes before the end", "A\x1a" + Text(128, 'p'),
     "A\x1a" + Text(128, 'p') + "\r\nB\r\n", "A|"},
    {"far Ctrl-Z and near Ctrl-Z", "\x1a" + Text(200, 'p') + "\x1aq",
     "\x1a" + Text(200, 'p') + "\r\nB\r\n", ""},
    // A last line without its line end is ended first, also where a Ctrl-Z follows it; a CR
    // alone ends a line, and a CR after an LF would not.
    {"half a line", "A\r\nR:12", "A\r\nR:12\r\nB\r\n", "A|R:12|B|"},
    {"half a line before a Ctrl-Z", "A\r\nR:12\x1a\x1a", "A\r\nR:12\r\nB\r\n", "A|R:12|B|"},
    {"half a line 128 bytes long", Text(128, 'h'), Text(128, 'h') + "\r\nB\r\n",
     Text(128, 'h') + "|B|"},
    {"half a line, Ctrl-Z 128 bytes before the end", "A\x1a" + Text(127, 'p'),
     "A\r\nB\r\n" + Text(123, 'p'), "A|B|" + Text(123, 'p') + "|"},
    {"a CR without its LF", "A\r", "A\rB\r\n", "A|B|"},
    {"an LF without a CR", "A\n", "A\nB\r\n", "A\nB|"},
};

TEST_F(ChannelFile, AppendWritesOverACtrlZNearTheEnd) {
  for (const auto& c : kAppendCases) {
    put("LOOKUP.IN", c.before);
    open_file("LOOKUP.IN", mode_append, 2);
    write_line(2, "B");
    close_file(2);
    EXPECT_EQ(visible(contents("LOOKUP.IN")), visible(c.after)) << c.name;

    // Read back through a channel, as the bytes alone do not tell which lines a reader reaches.
    // The bar after each line makes empty lines visible.
    open_file("LOOKUP.IN", mode_input, 1);
    Text lines;
    while (!at_end(1)) lines += read_line(1) + "|";
    close_file(1);
    EXPECT_EQ(visible(lines), visible(c.read_back)) << c.name;
  }
}

TEST_F(ChannelFile, AppendOpenedAndClosedChangesNothing) {
  // Ctrl-Z bytes and unfinished lines are treated at the first write, not at the open.
  // harvest_messages depends on this when it opens MSGNO.FIL for append only to have it created: a
  // stored number must come through unchanged.
  const Text kept[] = {"A\r\n", "A\r\n\x1a", "\x1a\x1a", "", "A", "A\x1a"};
  for (const Text& bytes : kept) {
    put("MSGNO.FIL", bytes);
    open_file("MSGNO.FIL", mode_append, 1);
    close_file(1);
    EXPECT_EQ(visible(contents("MSGNO.FIL")), visible(bytes));
  }
  // A missing file is created by the open alone and stays empty.
  open_file("NEW.FIL", mode_append, 1);
  close_file(1);
  EXPECT_EQ(contents("NEW.FIL"), "");
}

struct misuse_case {
  const char* name;
  // Runs outside failure_of, so a failure of the preparation is not taken for that of the action.
  void (*setup)();  // with IN.TXT and OUT.TXT in the directory
  void (*action)();
  // 0 marks a use that is allowed, such as channel 255 or closing a channel that is not open.
  int failure;
};

void none() {}
// Leaves channel 1 open for the action of the row; the test abandons it afterwards. The two
// functions below do the same for writing.
void in_on_1() {
  open_file("IN.TXT", mode_input, 1);
}
void out_on_1() {
  open_file("OUT.TXT", mode_output, 1);
}
void append_on_1() {
  open_file("OUT.TXT", mode_append, 1);
}

const misuse_case kMisuseCases[] = {
    {"read_line on a closed channel", none, [] { read_line(3); }, kBadFileNameOrNumber},
    {"read_number on a closed channel", none, [] { read_number(3); }, kBadFileNameOrNumber},
    {"at_end on a closed channel", none, [] { at_end(3); }, kBadFileNameOrNumber},
    {"write_line on a closed channel", none, [] { write_line(3, "x"); }, kBadFileNameOrNumber},
    {"read_line on channel 0", none, [] { read_line(0); }, kBadFileNameOrNumber},
    {"write_line on channel 0", none, [] { write_line(0, "x"); }, kBadFileNameOrNumber},
    {"write_line on input", in_on_1, [] { write_line(1, "x"); }, kBadFileMode},
    {"write_number_line on input", in_on_1, [] { write_number_line(1, 1); }, kBadFileMode},
    {"at_end on output", out_on_1, [] { at_end(1); }, kBadFileMode},
    {"at_end on append", append_on_1, [] { at_end(1); }, kBadFileMode},
    {"read_line on output", out_on_1, [] { read_line(1); }, kInputPastEndOfFile},
    {"read_number on output", out_on_1, [] { read_number(1); }, kInputPastEndOfFile},
    {"read_number on append", append_on_1, [] { read_number(1); }, kInputPastEndOfFile},
    {"read_line_view on channel 256", none,
     [] {
       Text scratch;
       read_line_view(256, scratch);
     },
     kBadFileNameOrNumber},
    {"open with an empty name", none, [] { open_file("", mode_input, 1); }, kBadFileNameOrNumber},
    {"open on channel 0", none, [] { open_file("IN.TXT", mode_input, 0); }, kBadFileNameOrNumber},
    {"open on channel 256", none, [] { open_file("IN.TXT", mode_input, 256); },
     kBadFileNameOrNumber},
    {"open on channel -1", none, [] { open_file("IN.TXT", mode_output, -1); },
     kBadFileNameOrNumber},
    {"open on channel 255", none, [] { open_file("IN.TXT", mode_input, 255); }, 0},
    {"open on an open channel", in_on_1, [] { open_file("OUT.TXT", mode_input, 1); },
     kFileAlreadyOpen},
    {"output of a file open for input", in_on_1, [] { open_file("IN.TXT", mode_output, 2); },
     kFileAlreadyOpen},
    {"output of a file open for input, other case", in_on_1,
     [] { open_file("in.txt", mode_output, 2); }, kFileAlreadyOpen},
    {"append of a file open for output, other case", out_on_1,
     [] { open_file("Out.Txt", mode_append, 2); }, kFileAlreadyOpen},
    {"output of a file differing only in case",
     [] {
       write_file("out.txt", "lower case\r\n");
       forget_directory_listing();
       open_file("out.txt", mode_input, 1);
     },
     [] { open_file("OUT.TXT", mode_output, 2); }, kFileAlreadyOpen},
    {"output of a file open for append", append_on_1, [] { open_file("OUT.TXT", mode_output, 2); },
     kFileAlreadyOpen},
    {"output of a new file open for output, other case",
     [] { open_file("NEW.TXT", mode_output, 1); }, [] { open_file("new.txt", mode_output, 2); },
     kFileAlreadyOpen},
    {"input of a file open for output", out_on_1, [] { open_file("out.txt", mode_input, 2); }, 0},
    {"input of a file open for input", in_on_1, [] { open_file("IN.TXT", mode_input, 2); }, 0},
    {"input of a missing file", none, [] { open_file("NONE.TXT", mode_input, 1); }, kFileNotFound},
    {"input in a missing directory", none, [] { open_file("nodir/IN.TXT", mode_input, 1); },
     kPathNotFound},
    {"output in a missing directory", none, [] { open_file("nodir/OUT.TXT", mode_output, 1); },
     kPathNotFound},
    {"close of a channel that is not open", none, [] { close_file(7); }, 0},
};

TEST_F(ChannelFile, Misuse) {
  for (const auto& c : kMisuseCases) {
    // Rows may create files such as out.txt or NEW.TXT; left in place, they would change which
    // file a later row's name finds.
    for (const std::string& n : names()) remove_tree(dir_ / n);
    put("IN.TXT", "in\r\n");
    put("OUT.TXT", "out\r\n");
    c.setup();
    EXPECT_EQ(failure_of(c.action), c.failure) << c.name;
    // Setup and action may both leave channels open, and the next row's open on channel 1 would
    // fail as already open.
    abandon_all_channels();
  }
}

TEST_F(ChannelFile, FailedOpenLeavesTheChannelClosed) {
  EXPECT_EQ(failure_of([] { open_file("NONE.TXT", mode_input, 2); }), kFileNotFound);
  // at_end raises this number for a closed channel, so the failed open did not leave channel 2
  // half open.
  EXPECT_EQ(failure_of([] { at_end(2); }), kBadFileNameOrNumber);
  // An open for input must not create the file it could not find.
  EXPECT_EQ(names(), std::vector<std::string>{});
  put("IN.TXT", "x");
  open_file("IN.TXT", mode_input, 2);
  EXPECT_EQ(read_line(2), "x");
}

TEST_F(ChannelFile, ClosedChannelCanBeOpenedAgainInAnotherMode) {
  open_file("A.TXT", mode_output, 1);
  write_line(1, "a");
  close_file(1);
  open_file("A.TXT", mode_input, 1);
  EXPECT_EQ(read_line(1), "a");
  // Each change of mode needs the close first, since an open channel refuses another open.
  close_file(1);
  open_file("A.TXT", mode_append, 1);
  write_line(1, "b");
  close_all();
  EXPECT_EQ(contents("A.TXT"), "a\r\nb\r\n");
}

TEST_F(ChannelFile, CloseAllWritesOutEveryChannel) {
  open_file("ONE.TXT", mode_output, 1);
  open_file("TWO.TXT", mode_append, 2);
  // 255 is the highest channel number, so close_all has to cover the range to its end and not only
  // the low channels.
  open_file("THREE.TXT", mode_output, 255);
  write_line(1, "1");
  write_line(2, "2");
  write_line(255, "3");
  close_all();
  EXPECT_EQ(contents("ONE.TXT"), "1\r\n");
  EXPECT_EQ(contents("TWO.TXT"), "2\r\n");
  EXPECT_EQ(contents("THREE.TXT"), "3\r\n");
  for (int ch : {1, 2, 255}) EXPECT_EQ(failure_of([ch] { at_end(ch); }), kBadFileNameOrNumber);
}

// A write that stores fewer bytes than asked is "Disk full".
long short_write(int fd, const void* buf, unsigned long n) {
  // Stores all but the last byte and returns that smaller count: of the five bytes "abc\r\n" four
  // arrive. For a single byte nothing is stored.
  return real_file_system().write(fd, buf, n > 1 ? n - 1 : 0);
}

TEST_F(ChannelFile, ShortWriteIsDiskFull) {
  open_file("OUT.TXT", mode_output, 1);
  write_line(1, "abc");
  // Puts the real file system back when the test is left, by whatever way. It stands before the
  // replacement, so fs.write is not left changed.
  real_file_system_on_exit restore;
  fs.write = short_write;
  // The failure shows at the close, because the short line had stayed in the buffer until then.
  EXPECT_EQ(failure_of([] { close_file(1); }), kDiskFull);
}

long no_room(int, const void*, unsigned long) {
  // Functions of the fs table report a failure as the negative errno. Unlike a seam set for a
  // single call, this refuses each write, so both channels fail.
  return -ENOSPC;
}

// close_all raises the first failure, and the line after the report names that one's file, not
// the file of a later channel that failed as well.
TEST_F(ChannelFile, CloseAllNamesTheFirstFailuresFile) {
  open_file("FIRST.TXT", mode_output, 1);
  open_file("THIRD.TXT", mode_append, 3);
  write_line(1, "one");
  write_line(3, "three");
  real_file_system_on_exit restore;
  fs.write = no_room;
  try {
    close_all();
    // Reached only when close_all returned without raising, which would otherwise let the test
    // pass unnoticed.
    ADD_FAILURE() << "close_all raised nothing";
  } catch (const Failure& f) {
    char out[kLongestFailureLine];
    // format_failure_line fills `out` and returns the length; both happen before the string is
    // constructed from them.
    EXPECT_EQ(std::string(out, format_failure_line(out, sizeof out, f, "x")),
              "x: FIRST.TXT: No space left on device\n");
  }
  // Channel 3 was closed as well, although its own write failed and that failure was not the one
  // raised.
  EXPECT_EQ(channel_file_name(3), "");
}

// The first call of `op` is answered with the errno `error`, and the channel function must raise
// `failure`. Several errnos may share a failure: EACCES and EROFS both become kPermissionDenied.
struct system_case {
  fs_operation op;
  int error;
  int failure;
};

TEST_F(ChannelFile, SystemRefusalsBecomeFailures) {
  const system_case cases[] = {
      {op_open, EACCES, kPermissionDenied}, {op_open, EMFILE, kTooManyFiles},
      {op_read, EIO, kDiskMediaError},      {op_write, ENOSPC, kDiskFull},
      {op_write, EROFS, kPermissionDenied}, {op_read, EINVAL, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    put("IN.TXT", "in\r\n");
    look_up_name("IN.TXT");  // the listing is made before the seam counts
    install_fault_seam({c.op, 1, c.error});
    int failure = failure_of([&] {
      // A write error needs an output channel and shows at the close, when the buffer goes out.
      // The open and read errors need the input file, and the read error comes only with
      // read_line.
      if (c.op == op_write) {
        open_file("OUT.TXT", mode_output, 1);
        write_line(1, "x");
        close_file(1);
      } else {
        open_file("IN.TXT", mode_input, 1);
        read_line(1);
      }
    });
    EXPECT_EQ(failure, c.failure) << operation_name(c.op) << " errno " << c.error;
    // Shows that the seam was really reached, so the number does not stem from some other refusal.
    EXPECT_TRUE(fault_met()) << operation_name(c.op) << " errno " << c.error;
    // Each row installs its own seam; the files of the next one are laid out on the real system.
    remove_fault_seam();
    abandon_all_channels();
  }
}

// The one-byte look-ahead of at_end reads nothing from the file while the buffer holds bytes.
TEST_F(ChannelFile, ReadingTakesOneSystemReadPerBlock) {
  Text bytes;
  // The 1000 lines together stay below one 16 KiB block. A system read per line or per at_end
  // would show as a thousand calls or more.
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  put("IN.TXT", bytes);
  // Makes the directory listing now, before calls are counted, so that only the reading of IN.TXT
  // falls under the limit below.
  look_up_name("IN.TXT");
  // Without arguments the seam makes no call fail and serves only to count them.
  install_fault_seam();
  open_file("IN.TXT", mode_input, 1);
  int lines = 0;
  while (!at_end(1)) read_line(1), ++lines;
  EXPECT_EQ(lines, 1000);
  EXPECT_LE(call_count(op_read), 3);  // about 11 KiB: one block, then the end
}

struct lookup_case {
  const char* name;
  // Since each file holds its own name as its content, the first line read tells which of several
  // spellings was opened.
  std::vector<std::string> on_disk;  // each holds its own name
  const char* asked;
  const char* found;  // "" when no file is found
};

// An exact spelling is preferred. Without one, the first match in byte order is taken, where
// capitals come before small letters: of "bB12.MSG", "bb12.msg" and "Bb12.MSG" the last wins, as B
// is 66 and b is 98. The length must agree too, so "bb12.msgx" is no match.
const lookup_case kLookupCases[] = {
    {"lower case on disk", {"bb12.msg"}, "BB12.MSG", "bb12.msg"},
    {"mixed case on disk", {"Bb12.Msg"}, "BB12.MSG", "Bb12.Msg"},
    {"exact spelling wins", {"BB12.MSG", "bb12.msg"}, "bb12.msg", "bb12.msg"},
    {"exact spelling wins, upper", {"BB12.MSG", "bb12.msg"}, "BB12.MSG", "BB12.MSG"},
    {"else first in byte order", {"bb12.msg", "BB12.MSG"}, "Bb12.msg", "BB12.MSG"},
    {"first in byte order of three", {"bB12.MSG", "bb12.msg", "Bb12.MSG"}, "BB12.MSG", "Bb12.MSG"},
    {"no such file", {"bb13.msg"}, "BB12.MSG", ""},
    {"longer name is another file", {"bb12.msgx"}, "BB12.MSG", ""},
};

TEST_F(FileNames, InputFindsNamesWhateverTheirCase) {
  for (const auto& c : kLookupCases) {
    // A file left from the row before could match the next name asked for in another spelling.
    for (const std::string& n : names()) remove_tree(dir_ / n);
    for (const std::string& n : c.on_disk) put(n, n);
    int failure = failure_of([&] { open_file(c.asked, mode_input, 1); });
    // An empty `found` has the terminating zero as its first character, which selects
    // kFileNotFound.
    EXPECT_EQ(failure, *c.found ? 0 : kFileNotFound) << c.name;
    if (failure) continue;
    EXPECT_EQ(read_line(1), c.found) << c.name;
    // The channel reports the spelling on disk, not the one asked for.
    EXPECT_EQ(channel_file_name(1), c.found) << c.name;
    close_file(1);
  }
}

TEST_F(FileNames, WritingGoesToTheFileOfAnyCase) {
  put("hlookup.bb", "old\r\n");
  put("newadr.in", "A\r\n");
  open_file("HLOOKUP.BB", mode_output, 1);
  open_file("NEWADR.IN", mode_append, 2);
  write_line(1, "new");
  write_line(2, "B");
  close_all();
  // Only the two old names exist: neither mode made a second file in capitals. The output kept the
  // small letters although it deletes the old file and creates a new one.
  EXPECT_EQ(names(), (std::vector<std::string>{"hlookup.bb", "newadr.in"}));
  EXPECT_EQ(contents("hlookup.bb"), "new\r\n");
  EXPECT_EQ(contents("newadr.in"), "A\r\nB\r\n");
}

TEST_F(FileNames, CreatedFileIsFoundAfterwardsInAnyCase) {
  put("OTHER.TXT", "");
  open_file("Made.Txt", mode_output, 1);
  write_line(1, "m");
  close_file(1);
  // The listing is not forgotten in between, so the open that created the file has to make its
  // name known itself.
  open_file("MADE.TXT", mode_input, 1);
  EXPECT_EQ(read_line(1), "m");
  // The file keeps the spelling it was created with; looking it up in capitals does not rename it.
  EXPECT_EQ(names(), (std::vector<std::string>{"Made.Txt", "OTHER.TXT"}));
}

}  // namespace
