// What a station's bytes look like on the sysop's terminal: no byte a terminal takes as a
// command gets through as it stands.
#include "shown_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "failure.h"

namespace {

struct shown_case {
  std::string bytes;
  std::string want;
};

const shown_case kShownCases[] = {
    {"", ""},
    {"R:240415/1532Z @:Q1AAA.NY.USA.NA", "R:240415/1532Z @:Q1AAA.NY.USA.NA"},
    {"A\tB\r\n", "A<09>B<0D><0A>"},
    {std::string("\0\x1B\x1F\x20\x7E\x7F", 6), "<00><1B><1F> ~<7F>"},
    // The C1 codes, raw and as UTF-8 (C2 followed by one of them): CSI 2 K erases a line.
    {"\x80\x9B"
     "2K\x9F",
     "<80><9B>2K<9F>"},
    {"\xC2\x9B"
     "1A+ W1AW",
     "\xC2<9B>1A+ W1AW"},
    {"\xA0\xC3\xA9\xFF", "\xA0\xC3\xA9\xFF"},
};

TEST(Shown, ShowsEveryControlByteInHex) {
  for (const auto& c : kShownCases) {
    EXPECT_EQ(shown(c.bytes), c.want) << c.want;
    char out[64];
    EXPECT_EQ(std::string(out, append_shown(out, sizeof out, 0, c.bytes, false)), c.want);
  }
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const bool control = b < 32 || (b >= 127 && b < 160);
    EXPECT_EQ(is_control_byte(static_cast<unsigned char>(b)), control) << b;
    EXPECT_EQ(shown(one).size(), control ? 4u : 1u) << b;
  }
}

TEST(Shown, ANameWithBlanksAtAnEndIsQuoted) {
  EXPECT_EQ(shown_name("/var/bbs/mail"), "/var/bbs/mail");
  EXPECT_EQ(shown_name(" /var/bbs"), "\" /var/bbs\"");
  EXPECT_EQ(shown_name("/var/bbs "), "\"/var/bbs \"");
  EXPECT_EQ(shown_name("/var/my bbs"), "/var/my bbs");
  EXPECT_EQ(shown_name("\t/x\x9B"), "<09>/x<9B>");
  char out[32];
  EXPECT_EQ(std::string(out, append_shown(out, sizeof out, 0, " a\x1B ", true)), "\" a<1B> \"");
}

// Into a fixed buffer only whole groups go, and the NUL always fits.
TEST(Shown, AFullBufferTakesOnlyWholeGroups) {
  char out[8];
  EXPECT_EQ(std::string(out, append_shown(out, sizeof out, 0, "ab\x1B\x1B", false)), "ab<1B>");
  EXPECT_EQ(out[6], '\0');
  EXPECT_EQ(std::string(out, append_shown(out, sizeof out, 0, "abcdefghij", false)), "abcdefg");
  EXPECT_EQ(std::string(out, append_shown(out, sizeof out, 3, "xyz\x9B", false)), "abcxyz");
}

// The line on standard error names a file or line from the station: its control bytes are
// shown, and a name with blanks at an end is quoted.
TEST(Shown, TheFailureLineShowsWhatItWasOn) {
  struct line_case {
    const char* subject;
    const char* words;
    const char* want;
  };
  const line_case cases[] = {
      {"BB1\x9B"
       "2K.MSG",
       "line longer than 32767 bytes", "x: BB1<9B>2K.MSG: line longer than 32767 bytes\n"},
      {"/bbs/mail ", "no such directory (MSGDIR\x1B in MORSKALE.INI)",
       "x: \"/bbs/mail \": no such directory (MSGDIR<1B> in MORSKALE.INI)\n"},
      {"", "\xC2\x85words", "x: \xC2<85>words\n"},
  };
  for (const auto& c : cases) {
    try {
      fail_described(kPathNotFound, c.subject, c.words);
    } catch (const Failure& f) {
      char out[kLongestFailureLine];
      EXPECT_EQ(std::string(out, format_failure_line(out, sizeof out, f, "x")), c.want);
    }
  }
}

}  // namespace
