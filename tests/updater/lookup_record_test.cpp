#include "lookup_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_dir.h"

namespace {

// Every key of length 0 to 4 over bytes that test the edges of the order (NUL, a blank, a digit,
// a letter, the highest byte), each behind the two characters before the key.
std::vector<Text> records_with_short_keys() {
  const char bytes[] = {'\0', ' ', '5', 'Q', '\xff'};
  std::vector<Text> keys{""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<Text> longer;
    // The list holds every shorter key too, so only those one character short are extended;
    // otherwise keys would repeat. That makes 1 + 5 + 25 + 125 + 625 = 781 keys.
    for (const Text& k : keys)
      if (static_cast<int>(k.size()) == length - 1)
        for (char b : bytes) longer.push_back(k + b);
    keys.insert(keys.end(), longer.begin(), longer.end());
  }
  std::vector<Text> records;
  for (const Text& k : keys) records.push_back("QX" + k);
  // Shorter than the two characters before the key, and the usual case: more after the key.
  for (const char* record : {"Q", "QX5QQ      .CA.USA.NA"}) records.emplace_back(record);
  return records;
}

// The order over short lines, bytes at the edges and call fields told apart by their seventh
// character: it goes by the key first, and two lines of which neither orders before the other
// hold the same call field, which the merge relies on to find a call's line.
TEST(LookupOrder, KeyFirstAndNeitherBeforeTheOtherOnlyForOneCall) {
  using namespace std::string_literals;
  std::vector<Text> lines = records_with_short_keys();
  for (const Text& call :
       {""s, "\0"s, " "s, " Q0AAA"s, " Q0AAA "s, "Q0AAA"s, "Q0AAA\0"s, "QX0ABC"s, "QX0ABD"s,
        "\xff\xff\xff\xff\xff\xff"s, " N0CAL"s, " N0CALL"s, " N0CALM"s, " N0CAL      .X"s,
        " N0CALL      .X"s, " N0CALL.X"s, " N0CAL.X"s, "\xff\xff\xff\xff\xff\xff\xff"s})
    lines.push_back(call);
  for (const Text& a : lines) {
    for (const Text& b : lines) {
      const std::string_view ka = text_mid_view(a, 3, 4), kb = text_mid_view(b, 3, 4);
      if (ka != kb) {
        ASSERT_EQ(orders_before(a, b), ka < kb) << visible(a) << " vs " << visible(b);
      }
      ASSERT_EQ(!orders_before(a, b) && !orders_before(b, a), same_call_field(a, b))
          << visible(a) << " vs " << visible(b);
    }
  }
}

TEST(LookupOrder, KeyThenFirstTwoThenSeventhCallCharacter) {
  // Each before the next: calls sharing a digit and suffix stand by their first two characters.
  const std::vector<Text> ordered = {" N0CAL      .CA.USA.NA",  " N0CALL      .CA.USA.NA",
                                     " N0CALM      .CA.USA.NA", " K6ABC      .CA.USA.NA",
                                     " N6ABC      .TX.USA.NA",  " W6ABC      .AZ.USA.NA",
                                     "KA6ABC      .CA.USA.NA",  " Q6ABD      .CA.USA.NA"};
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j)
      EXPECT_EQ(orders_before(ordered[i], ordered[j]), i < j)
          << visible(ordered[i]) << " vs " << visible(ordered[j]);
  // Neither before the other: the same call field, whatever the address.
  EXPECT_FALSE(orders_before(" W6ABC      .CA.USA.NA", " W6ABC      .AZ.USA.NA"));
  EXPECT_FALSE(orders_before(" W6ABC      .AZ.USA.NA", " W6ABC      .CA.USA.NA"));
  // Keys compare as unsigned bytes; a short line before its own extensions.
  EXPECT_TRUE(orders_before("QX0AB", "QX0ABC"));
  EXPECT_TRUE(orders_before("QX0ABC", "QX\xff"));
}

// The layout at every length a line can end before its address: each prefix of a record departs
// where it ends (the wide field only once its seventh character is there), and the words say so;
// a line of blanks lacks a call; a NUL byte within the line is a character that departs, not an
// end.
TEST(LookupRecord, LayoutOfAPrefixAtEveryLength) {
  struct prefix_case {
    std::string record;
    std::vector<int> columns;  // the column of the fault of the prefix of each length, 0 to 15
  };
  const prefix_case cases[] = {
      {"QX0ABC      .CA.USA.NA", {1, 3, 3, 7, 7, 7, 7, 8, 9, 10, 11, 12, 13, 0, 0, 0}},
      {" Q0ABC      .CA.USA.NA", {1, 1, 3, 7, 7, 7, 7, 8, 9, 10, 11, 12, 13, 0, 0, 0}},
      {" N0CALL      .TX.USA.NA", {1, 1, 3, 7, 7, 7, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0}},
  };
  for (const prefix_case& c : cases) {
    for (size_t length = 0; length < c.columns.size(); ++length) {
      const std::string line = c.record.substr(0, length);
      const int column = c.columns[length];
      EXPECT_EQ(record_layout_fault_of(line).column, column) << visible(line);
      const std::string words = record_layout_problem(line);
      if (column == 0) {
        EXPECT_EQ(words, "") << visible(line);
      } else if (static_cast<size_t>(column) > length) {
        EXPECT_TRUE(words.starts_with("not a lookup record: it ends before column " +
                                      std::to_string(column) + ", which should be "))
            << visible(line) << ": " << words;
      } else {
        EXPECT_EQ(words, "not a lookup record: column 1 should be a call") << visible(line);
      }
      // The same line with a NUL where it ends: the column holds a character now.
      if (column > 1 && static_cast<size_t>(column) == length + 1) {
        const std::string with_nul = line + '\0';
        EXPECT_EQ(record_layout_fault_of(with_nul).column, column) << visible(with_nul);
        EXPECT_TRUE(record_layout_problem(with_nul).starts_with(
            "not a lookup record: column " + std::to_string(column) + " should be "))
            << visible(with_nul);
      }
    }
  }
}

TEST(LookupRecord, Fields) {
  EXPECT_EQ(address_text(" Q0AAA      .#SOCAL.CA.USA.NA"), ".#SOCAL.CA.USA.NA");
  EXPECT_EQ(address_text("no stop"), "");
  EXPECT_EQ(address_text(" Q.AAA      .CA.USA.NA"), ".CA.USA.NA");  // not from the call field
  // Here the stop is character 7, directly after a six-character call, so the address may begin
  // before the wide field ends.
  EXPECT_EQ(address_text(" Q1BBB.TX.USA.NA"), ".TX.USA.NA");
  EXPECT_TRUE(same_call_field(" Q1BBB      .TX.USA.NA", " Q1BBB"));
  EXPECT_TRUE(same_call_field(" Q1BBB      .TX.USA.NA", " Q1BBB.NY.USA.NA"));
  EXPECT_TRUE(same_call_field(" N0CALL     .TX.USA.NA", " N0CALL  .TX.USA.NA"));
  EXPECT_FALSE(same_call_field(" N0CALL     .TX.USA.NA", " N0CAL      .TX.USA.NA"));
  EXPECT_FALSE(same_call_field(" N0CALL     .TX.USA.NA", " N0CALX     .TX.USA.NA"));
  EXPECT_EQ(kept_call_field(" Q1BBB.TX.USA.NA"), " Q1BBB");
  EXPECT_EQ(kept_call_field(" N0CALL  .TX.USA.NA"), " N0CALL");
  EXPECT_EQ(kept_call_field(" Q0AAA .TX.USA.NA"), " Q0AAA");
  EXPECT_EQ(kept_call_field("Q0AAA"), "Q0AAA");
  EXPECT_TRUE(is_ready_record("123456    ready"));
  // Nine characters, so the tenth is missing and the blanks fall one short.
  EXPECT_FALSE(is_ready_record("123456   "));  // characters 7 to 9 only
  EXPECT_FALSE(is_ready_record("R:240101/1200Z @:QX0ABC.CA.USA.NA"));
}

}  // namespace
