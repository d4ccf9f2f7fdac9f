// The name index: a scan of numbered names gets, from the first lookup to the last, the answers
// of the hashed index, whatever the letter case of the names on disk and of the names asked.
#include "name_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "work_dir.h"

namespace {

class NameIndex : public work_dir {};

struct want {
  bool exists;
  std::string spelling;
  bool listed_regular;
};

std::string numbered(const char* prefix, int n, const char* suffix) {
  return prefix + std::to_string(n) + suffix;
}

// Messages BB1.MSG to BB300.MSG in upper case, with the odd ones out below. Every name is asked
// for three times over, in upper and in lower case: the later rounds are answered from the
// table of the numbered names, the first from the hashed index, and all must agree.
TEST_F(NameIndex, NumberedNamesAreFoundAsTheHashedIndexFindsThem) {
  for (int n = 1; n <= 300; ++n)
    if (n < 7 || n > 12) put(numbered("BB", n, ".MSG"), "x");
  put("bb8.msg", "x");                           // in lower case only
  put("Bb9.MSG", "x");                           // in mixed case
  put("BB10.MSG", "x");                          // twice, in two cases
  put("bb10.msg", "x");                          //
  put("BB011.MSG", "x");                         // a leading zero: not BB11.MSG
  ASSERT_EQ(symlink("BB1.MSG", "BB12.MSG"), 0);  // a link: listed, but not regular
  put("bb400.msg", "x");                         // beyond the others
  forget_directory_listing();

  struct lookup_case {
    std::string asked;
    want expected;
  };
  std::vector<lookup_case> cases;
  for (int n = 1; n <= 400; ++n) {
    const std::string upper = numbered("BB", n, ".MSG"), lower = numbered("bb", n, ".msg");
    const bool plain = (n < 7 || n > 12) && n <= 300;
    if (plain) {
      cases.push_back({upper, {true, upper, true}});
      cases.push_back({lower, {true, upper, true}});
    } else if (n != 8 && n != 9 && n != 10 && n != 12 && n != 400) {
      cases.push_back({upper, {false, upper, false}});
    }
  }
  cases.push_back({"BB8.MSG", {true, "bb8.msg", true}});
  cases.push_back({"bb8.msg", {true, "bb8.msg", true}});
  cases.push_back({"BB9.MSG", {true, "Bb9.MSG", true}});
  cases.push_back({"bb9.msg", {true, "Bb9.MSG", true}});
  cases.push_back({"BB10.MSG", {true, "BB10.MSG", true}});  // the exact spelling wins
  cases.push_back({"bb10.msg", {true, "bb10.msg", true}});  //
  cases.push_back({"Bb10.Msg", {true, "BB10.MSG", true}});  // else the first in byte order
  cases.push_back({"BB011.MSG", {true, "BB011.MSG", true}});
  cases.push_back({"BB12.MSG", {true, "BB12.MSG", false}});
  cases.push_back({"BB400.MSG", {true, "bb400.msg", true}});
  cases.push_back({"bB400.msG", {true, "bb400.msg", true}});

  // A scan asks for one spelling many times over, then perhaps another: the later rounds ask
  // the names grouped by the spelling asked, in one order and then in the other.
  std::vector<lookup_case> grouped;
  for (bool upper_first : {true, false})
    for (const lookup_case& c : cases)
      if ((c.asked[0] == 'B') == upper_first) grouped.push_back(c);
  std::vector<lookup_case> reversed(grouped.rbegin(), grouped.rend());

  int round = 0;
  for (const std::vector<lookup_case>* order : {&cases, &grouped, &reversed}) {
    ++round;
    for (const lookup_case& c : *order) {
      const name_lookup got = look_up_name(c.asked);
      EXPECT_EQ(got.exists, c.expected.exists) << "round " << round << ": " << c.asked;
      EXPECT_EQ(got.spelling, c.expected.spelling) << "round " << round << ": " << c.asked;
      EXPECT_EQ(got.listed_regular, c.expected.listed_regular)
          << "round " << round << ": " << c.asked;
    }
  }
}

// The program's own changes to names of the family show in the lookups that follow.
TEST_F(NameIndex, CreatedAndRemovedNumberedNamesShow) {
  for (int n = 1; n <= 200; ++n)
    if (n != 50) put(numbered("BB", n, ".MSG"), "x");
  forget_directory_listing();
  for (int round = 0; round < 2; ++round)
    for (int n = 1; n <= 200; ++n) look_up_name(numbered("BB", n, ".MSG"));

  write_file(dir_ / "BB50.MSG", "x");
  note_file_created("BB50.MSG");
  ASSERT_EQ(::unlink("BB60.MSG"), 0);
  note_file_removed("BB60.MSG");
  const name_lookup created = look_up_name("BB50.MSG"), removed = look_up_name("BB60.MSG");
  EXPECT_TRUE(created.exists);
  EXPECT_FALSE(created.listed_regular);  // made since the listing
  EXPECT_FALSE(removed.exists);
  EXPECT_TRUE(look_up_name("bb61.msg").exists);
  EXPECT_EQ(look_up_name("bb61.msg").spelling, "BB61.MSG");
}

// A name of the family that was there at the listing and is gone since lends its spelling to the
// missing file, in the rounds answered by the table of numbers too; other numbers stay missing
// under the name asked.
TEST_F(NameIndex, AGoneNumberedNameLendsItsSpellingToTheMissingFile) {
  for (int n = 1; n <= 100; ++n) put(numbered("BB", n, ".MSG"), "x");
  put("bb150.msg", "x");
  forget_directory_listing();
  look_up_name("BB1.MSG");  // lists the directory
  ASSERT_EQ(::unlink("bb150.msg"), 0);
  note_file_removed("bb150.msg");
  for (int round = 0; round < 3; ++round) {
    for (int n = 1; n <= 100; ++n) look_up_name(numbered("BB", n, ".MSG"));
    const name_lookup gone = look_up_name("BB150.MSG"), never = look_up_name("BB151.MSG");
    EXPECT_FALSE(gone.exists);
    EXPECT_EQ(gone.spelling, "bb150.msg") << round;
    EXPECT_FALSE(never.exists);
    EXPECT_EQ(never.spelling, "BB151.MSG") << round;
  }
}

// Numbered names are kept short, by pattern: more patterns than the index keeps (here 80
// prefixes) leave the later ones in full, and every name is found, as spelled on disk, by any
// spelling asked.
TEST_F(NameIndex, NamesOfManyNumberPatternsAreAllFound) {
  std::vector<std::string> names;
  for (int p = 0; p < 80; ++p) {
    const std::string prefix =
        std::string("P") + static_cast<char>('a' + p % 26) + static_cast<char>('A' + p / 26) + "_";
    for (int n : {1, 42, 4000000})
      names.push_back(prefix + std::to_string(n) + (p % 2 ? ".x" : ""));
  }
  names.push_back("Q7");             // a number at its end, no suffix
  names.push_back("7.q");            // at its start, no prefix
  names.push_back("T123456789.x");   // nine digits, the most a number is read to
  names.push_back("T1234567890.x");  // ten: kept in full
  names.push_back("T0123.x");        // a leading zero: kept in full
  names.push_back("T4294967296.x");  // past 32 bits
  for (const std::string& name : names) put(name, "x");
  forget_directory_listing();
  for (const std::string& name : names) {
    std::string other = name;  // the same name in the other letter case
    for (char& c : other) {
      const int u = static_cast<unsigned char>(c);
      c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
    }
    for (const std::string& asked : {name, other}) {
      const name_lookup got = look_up_name(asked);
      EXPECT_TRUE(got.exists) << asked;
      EXPECT_EQ(got.spelling, name) << asked;
      EXPECT_TRUE(got.listed_regular) << asked;
    }
  }
  EXPECT_FALSE(look_up_name("Q8").exists);
}

// A family whose numbers run far past the count of names gets no table by number (which would
// take a byte per number up to the highest), and its names are found all the same.
TEST_F(NameIndex, AFamilyWithAFarNumberIsStillFound) {
  for (int n = 1; n <= 100; ++n) put(numbered("BB", n, ".MSG"), "x");
  put("BB999999999.MSG", "x");
  forget_directory_listing();
  for (int round = 0; round < 2; ++round)
    for (int n = 1; n <= 101; ++n) {
      const name_lookup got = look_up_name(numbered("bb", n, ".msg"));
      EXPECT_EQ(got.exists, n <= 100) << n;
      EXPECT_EQ(got.spelling, n <= 100 ? numbered("BB", n, ".MSG") : numbered("bb", n, ".msg"));
    }
  EXPECT_EQ(look_up_name("bb999999999.msg").spelling, "BB999999999.MSG");
}

}  // namespace
