// The name index: names found whatever their letter case, kept current by the program's own
// changes, and the disk asked for files the listing lacks.
#include "name_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "work_dir.h"

namespace {

class NameIndex : public work_dir {};

struct lookup_case {
  std::string asked;
  bool exists;
  std::string spelling;
  bool listed_regular;
};

void expect_lookups(const std::vector<lookup_case>& cases) {
  for (const lookup_case& c : cases) {
    const name_lookup got = look_up_name(c.asked);
    EXPECT_EQ(got.exists, c.exists) << c.asked;
    EXPECT_EQ(got.spelling, c.spelling) << c.asked;
    EXPECT_EQ(got.listed_regular, c.listed_regular) << c.asked;
  }
}

TEST_F(NameIndex, FindsNamesInAnyLetterCase) {
  put("BB1.MSG", "x");
  put("bb2.msg", "x");
  put("Bb3.Msg", "x");
  put("BB4.MSG", "x");  // twice, in two cases
  put("bb4.msg", "x");
  put("BB05.MSG", "x");
  put("BB7[.MSG", "x");  // '[' and '{' differ only in the bit that tells 'a' from 'A'
  ASSERT_EQ(::symlink("BB1.MSG", "BB6.MSG"), 0);  // listed, but not as a regular file
  ASSERT_EQ(::mkdir("DIR", 0755), 0);
  forget_directory_listing();
  expect_lookups({
      {"BB1.MSG", true, "BB1.MSG", true},
      {"bb1.msg", true, "BB1.MSG", true},
      {"BB2.MSG", true, "bb2.msg", true},
      {"bB3.mSG", true, "Bb3.Msg", true},
      {"BB4.MSG", true, "BB4.MSG", true},  // the exact spelling wins
      {"bb4.msg", true, "bb4.msg", true},
      {"Bb4.Msg", true, "BB4.MSG", true},  // else the first in byte order
      {"BB5.MSG", false, "BB5.MSG", false},
      {"bb05.msg", true, "BB05.MSG", true},
      {"bb7[.msg", true, "BB7[.MSG", true},
      {"BB7{.MSG", false, "BB7{.MSG", false},
      {"BB6.MSG", true, "BB6.MSG", false},
      {"dir", true, "DIR", false},
      {"BB1.MS", false, "BB1.MS", false},
      {"sub/BB1.MSG", true, "sub/BB1.MSG", false},  // a directory part: taken as it stands
  });
}

// Every ASCII letter matches its other case, and no other byte matches any but itself: not
// the bytes that differ from a letter only in bit 0x20 ('@' and '`', '[' and '{' ...), nor bytes
// above 127. The names compared and the names the index finds alike.
TEST(NameFolding, OnlyAsciiLettersMatchTheirOtherCase) {
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const bool letters = std::isalpha(a) && a < 128 && (a ^ 0x20) == b;
      const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
      ASSERT_EQ(same_file_name("F" + x + ".TXT", "f" + y + ".txt"), a == b || letters)
          << "bytes " << a << " and " << b;
    }
  }
}

TEST_F(NameIndex, FindsEveryLetterInTheOtherCase) {
  std::vector<lookup_case> cases;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const char lower = static_cast<char>(c + ('a' - 'A'));
    put(std::string("U") + c + ".TXT", "x");      // a capital on disk, asked in lower case
    put(std::string("l") + lower + ".txt", "x");  // and the other way round
    cases.push_back({std::string("u") + lower + ".txt", true, std::string("U") + c + ".TXT", true});
    cases.push_back({std::string("L") + c + ".TXT", true, std::string("l") + lower + ".txt", true});
  }
  // The neighbours of the letters, which sort between them and their other case.
  for (const char* other : {"U@.TXT", "U[.TXT", "U^.TXT", "U_.TXT", "U`.TXT", "U{.TXT"}) {
    put(other, "x");
    cases.push_back({other, true, other, true});
  }
  cases.push_back({"u~.txt", false, "u~.txt", false});
  expect_lookups(cases);
}

// The program's own creates and removes show in the lookups that follow; a file made since the
// listing is not taken as listed, and a removed name lends its spelling to a file made again. A
// removed file spelled as asked gives way to one of its other spellings that is there.
TEST_F(NameIndex, OwnChangesShow) {
  put("MSGNO.FIL", "x");
  put("lookup.in", "x");
  put("TWICE.TXT", "x");
  look_up_name("MSGNO.FIL");  // lists the directory
  // A file the run makes after the listing.
  write_file(dir_ / "Twice.txt", "x");
  note_file_created("Twice.txt");
  note_file_created("NEW.TXT");
  note_file_removed("lookup.in");
  ASSERT_EQ(::unlink("MSGNO.FIL"), 0);
  note_file_removed("MSGNO.FIL");
  note_file_created("MSGNO.FIL");
  ASSERT_EQ(::unlink("TWICE.TXT"), 0);
  note_file_removed("TWICE.TXT");
  expect_lookups({
      {"new.txt", true, "NEW.TXT", false},
      {"LOOKUP.IN", false, "lookup.in", false},
      {"MSGNO.FIL", true, "MSGNO.FIL", false},
      {"TWICE.TXT", true, "Twice.txt", false},
  });
}

// Many files the run makes after the listing, some removed again: every name, listed or made,
// is still found as it is spelled.
TEST_F(NameIndex, FindsEveryNameAfterManyFilesOfTheRunsOwn) {
  for (int n = 1; n <= 3; ++n) put("L" + std::to_string(n), "x");
  look_up_name("L1");
  std::vector<lookup_case> cases;
  for (int n = 1; n <= 3; ++n)
    cases.push_back({"l" + std::to_string(n), true, "L" + std::to_string(n), true});
  for (int n = 1; n <= 500; ++n) {
    const std::string made = "made" + std::to_string(n) + ".TXT";
    note_file_created(made);
    if (n % 7 == 0) note_file_removed(made);
    cases.push_back({"MADE" + std::to_string(n) + ".txt", n % 7 != 0, made, false});
  }
  cases.push_back({"MADE501.TXT", false, "MADE501.TXT", false});
  expect_lookups(cases);
}

// Many runs of creates, removes and lookups over names that are alike but for letter case or
// bit 0x20 of a byte that is no letter, against a plain reading of the rules: the spelling asked
// wins when that file is there, else the first in byte order that is there, else the first
// known spelling.
TEST_F(NameIndex, AnswersAsAPlainSearchOfEveryNameDoes) {
  struct known {
    bool present, listed_regular;
  };
  auto fold = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return t;
  };
  const std::string alphabet = "aA@`[{zZ";
  std::mt19937 random(7);
  auto any_name = [&] {
    std::string t(1 + random() % 3, ' ');
    for (char& c : t) c = alphabet[random() % alphabet.size()];
    return t;
  };
  for (int run = 0; run < 20; ++run) {
    std::map<std::string, known> model;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path))
      std::filesystem::remove(e.path());
    for (int i = 0; i < 40; ++i) {
      const std::string t = any_name();
      put(t, "x");
      model[t] = {true, true};
    }
    for (int step = 0; step < 300; ++step) {
      const std::string t = any_name();
      if (step % 3 == 1) {
        note_file_created(t);
        model[t] = {true, false};
      } else if (step % 3 == 2) {
        note_file_removed(t);
        if (model.count(t)) model[t] = {false, false};
      }
      const std::string asked = any_name();
      lookup_case want{asked, false, asked, false};
      const std::string* first_known = nullptr;
      for (const auto& [spelling, k] : model) {
        if (fold(spelling) != fold(asked)) continue;
        if (!first_known) first_known = &spelling;
        if (k.present && (spelling == asked || !want.exists))
          want = {asked, true, spelling, k.listed_regular};
      }
      if (!want.exists && first_known) want.spelling = *first_known;
      const name_lookup got = look_up_name(asked);
      ASSERT_EQ(got.exists, want.exists) << asked << " in run " << run << ", step " << step;
      ASSERT_EQ(got.spelling, want.spelling) << asked << " in run " << run << ", step " << step;
      ASSERT_EQ(got.listed_regular, want.listed_regular) << asked << " in run " << run;
    }
  }
}

// A listing that failed: every lookup in that directory fails as it did, until the next listing.
TEST_F(NameIndex, AFailedListingFailsEveryLookup) {
  put("A", "x");
  {
    real_file_system_on_exit restore;
    fs.list_directory = [](const char*, void (*)(void*, const char*, bool), void*) { return -EIO; };
    EXPECT_EQ(failure_of([] { look_up_name("A"); }), kDiskMediaError);
  }
  EXPECT_EQ(failure_of([] { look_up_name("A"); }), kDiskMediaError);
  forget_directory_listing();
  EXPECT_TRUE(look_up_name("A").exists);
}

// first_file_there asks the disk: a file made after the listing is found; one by one with
// opens, as spelled or in lower case, up to 16 names, in a fresh listing (which finds any
// spelling) for more. From then on look_up_name finds it too.
TEST_F(NameIndex, FirstFileThereAsksTheDisk) {
  struct there_case {
    const char* what;
    std::string made;  // made after the listing
    size_t names;      // names asked: BB1.MSG .. BB<names>.MSG
    size_t want;       // the index of the first one there, `names` for none
    long opens, listings;
  };
  const there_case cases[] = {
      {"none there, by opens", "", 16, 16, 32, 0},
      {"none there, by a listing", "", 17, 17, 0, 1},
      {"as spelled", "BB3.MSG", 16, 2, 5, 0},
      {"in lower case", "bb3.msg", 16, 2, 6, 0},
      {"in mixed case, by opens: not found", "Bb3.MSG", 16, 16, 32, 0},
      {"in mixed case, by a listing", "Bb3.MSG", 17, 2, 0, 1},
      {"a directory: there, though no file to read", "BB3.MSG/", 16, 2, 5, 0},
  };
  for (const auto& c : cases) {
    put("BB20.MSG", "x");
    look_up_name("BB20.MSG");  // lists the directory
    if (c.made.empty()) {
    } else if (c.made.back() == '/') {
      ASSERT_EQ(::mkdir(c.made.c_str(), 0755), 0);
    } else {
      write_file(dir_ / c.made, "x");
    }
    std::vector<std::string> names;
    for (size_t n = 1; n <= c.names; ++n) names.push_back("BB" + std::to_string(n) + ".MSG");
    install_fault_seam();
    EXPECT_EQ(first_file_there(names), c.want) << c.what;
    EXPECT_EQ(call_count(op_open), c.opens) << c.what;
    EXPECT_EQ(call_count(op_list), c.listings) << c.what;
    remove_fault_seam();
    EXPECT_EQ(look_up_name("BB3.MSG").exists, c.want == 2) << c.what;
    if (!c.made.empty()) std::filesystem::remove(dir_ / c.made.substr(0, 7));
  }
}

// A file the listing holds but that is gone since is not there; a disk that cannot tell fails.
TEST_F(NameIndex, FirstFileThereFailsWhenTheDiskCannotTell) {
  put("BB1.MSG", "x");
  look_up_name("BB1.MSG");
  ASSERT_EQ(::unlink("BB1.MSG"), 0);
  EXPECT_EQ(first_file_there({"BB1.MSG"}), 1u);
  install_fault_seam({op_open, 1, EIO});
  EXPECT_EQ(failure_of([] { first_file_there({"BB2.MSG"}); }), kDiskMediaError);
  remove_fault_seam();
  install_fault_seam({op_list, 1, EIO});
  EXPECT_EQ(failure_of([] { first_file_there(std::vector<std::string>(17, "BB2.MSG")); }),
            kDiskMediaError);
}

}  // namespace
