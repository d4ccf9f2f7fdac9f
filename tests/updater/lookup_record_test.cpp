#include "lookup_record.h"

#include <gtest/gtest.h>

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

TEST(OrderingKeyCode, OrdersExactlyAsTheKeyText) {
  const std::vector<Text> records = records_with_short_keys();
  for (const Text& a : records) {
    for (const Text& b : records) {
      const std::string_view ka = text_mid_view(a, 3, 4), kb = text_mid_view(b, 3, 4);
      ASSERT_EQ(ordering_key_code(a) < ordering_key_code(b), ka < kb)
          << visible(a) << " vs " << visible(b);
      ASSERT_EQ(ordering_key_code(a) == ordering_key_code(b), ka == kb)
          << visible(a) << " vs " << visible(b);
    }
  }
}

TEST(CallCode, DistinctCallFieldsGiveDistinctNumbers) {
  using namespace std::string_literals;
  const std::vector<Text> calls = {""s,
                                   "\0"s,
                                   " "s,
                                   " Q0AAA"s,
                                   " Q0AAA "s,
                                   "Q0AAA"s,
                                   "Q0AAA\0"s,
                                   "QX0ABC"s,
                                   "QX0ABD"s,
                                   "\xff\xff\xff\xff\xff\xff"s,
                                   " N0CAL"s,
                                   " N0CALL"s,
                                   " N0CALM"s,
                                   " N0CAL      .X"s,
                                   " N0CALL      .X"s,
                                   " N0CALL.X"s,
                                   " N0CAL.X"s,
                                   "\xff\xff\xff\xff\xff\xff\xff"s};
  for (const Text& a : calls)
    for (const Text& b : calls)
      EXPECT_EQ(call_code(a) == call_code(b), call_field_of(a) == call_field_of(b))
          << visible(a) << " vs " << visible(b);
  // The address is not part of the call; the seventh character of the wide field is.
  EXPECT_EQ(call_code(" Q0AAA      .CA.USA.NA"), call_code(" Q0AAA      .NY.USA.NA"));
  EXPECT_NE(call_code(" N0CALL      .TX.USA.NA"), call_code(" N0CALM      .TX.USA.NA"));
  EXPECT_NE(call_code(" N0CALL      .TX.USA.NA"), call_code(" N0CAL      .TX.USA.NA"));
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

TEST(LookupRecord, Fields) {
  EXPECT_EQ(address_text(" Q0AAA      .#SOCAL.CA.USA.NA"), ".#SOCAL.CA.USA.NA");
  EXPECT_EQ(address_text("no stop"), "");
  EXPECT_EQ(address_text(" Q.AAA      .CA.USA.NA"), ".CA.USA.NA");  // not from the call field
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
  EXPECT_FALSE(is_ready_record("123456   "));  // characters 7 to 9 only
  EXPECT_FALSE(is_ready_record("R:240101/1200Z @:QX0ABC.CA.USA.NA"));
}

}  // namespace
