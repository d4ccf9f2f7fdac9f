// route_normalise_test.cpp: one table of route lines and the lookup records they give, or the
// test that rejects them.
//
// Every expected record and reason was worked out by hand from the normalisation rules (and the
// choices noted in route_normalise.cpp), not taken from the code. Records are written as three
// adjacent literals: call field, the six blanks, address field. "" means the line is rejected,
// for the reason beside it.
// Every line but the few built ones begins "R:930101/1200Z @", so its "@" is character 16 and the
// free-text scans of the line and of the address start at the character right after it.
#include "route_normalise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup_record.h"
#include "station_dir.h"
#include "text.h"

namespace {

// One row of the table: check_row feeds route_line to the normaliser and compares what comes back
// with record and reason, and the layout test reads record again on its own. Rows are filled by
// position, so the order of these members is part of every row; a new member belongs at the end,
// with a default, or the existing rows no longer mean what they say.
struct normalise_case {
  // Read only by a person: it names the row in a failure message and decides nothing, so two rows
  // could share a note without harm.
  const char* note;
  // A Text and not a plain literal, because the rows near the length limit are joined at run time
  // from a literal and thousands of "X".
  Text route_line;
  // The compiler joins the adjacent literals before anything else happens: "QX0ABC", six blanks
  // and ".CA.USA.NA" arrive here as one text of 6 + 6 + 10 = 22 characters.
  Text record;                             // "" = rejected
  // Rows that give a record leave this out, and the default is then tested like any other value: a
  // line that yields the right record but also a reason fails.
  drop_reason reason = drop_reason::none;  // for a rejected line
};

// Built once, on the first call, and shared read-only by the three tests that walk it, so no test
// may depend on another having run. A row with a record is also put through the layout check
// below. The lengths in the last rows are counted by hand: "R:9." + 32743 "X" + ".CA.USA" is 4 +
// 32743 + 7 = 32754 characters, and its record is 6 + 6 + 2 + 32743 + 10 = 32767, exactly the
// limit; one more "X" gives 32768 and a rejection. Changing a prefix in such a row means counting
// again.
const std::vector<normalise_case>& cases() {
  // The three literals of a record stay side by side.
  // clang-format off
  static const std::vector<normalise_case> table = {
      // The examples of the record layout.
      {"worked 1: cut after .NA, zip not read",
       "R:930101/1200Z @:QX0ABC.#SOCAL.CA.USA.NA [ANYTOWN] Z:92001",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"worked 2: ] after CA, zip 92001", "R:930101/1200Z @:Q0ABC [ANYTOWN, CA] Z:92001",
       " Q0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"worked 3: zip 75001", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:75001",
       "QX0ABC" "      " ".#NTX.TX.USA.NA"},
      {"worked 4: .USA completed", "R:930101/1200Z @:QX0ABC.CA.USA",
       "QX0ABC" "      " ".CA.USA.NA"},
      {"worked 5: 7-character call field", "R:930101/1200Z @:N0CALL.TX.USA",
       " N0CALL" "      " ".TX.USA.NA"},
      {"worked 6: zip 77500", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:77500",
       "", drop_reason::no_state},

      // The call part after the first "@".
      {"no @: call field from the line's start", "R:930101/1200Z QX0ABC.CA.USA",
       "R:9301" "      " ".CA.USA.NA"},
      {"@ then : then blank, both dropped", "R:930101/1200Z @: QX0ABC.CA.USA",
       "QX0ABC" "      " ".CA.USA.NA"},
      {"@ then blank, dropped", "R:930101/1200Z @ QX0ABC.CA.USA",
       "QX0ABC" "      " ".CA.USA.NA"},
      {"@ blank : : only the blank is dropped, column 3 is a letter",
       "R:930101/1200Z @ :QX0ABC.CA.USA", "", drop_reason::call_digit_missing},
      {"two blanks after @: with a . the call part becomes empty (< 3)",
       "R:930101/1200Z @:  QX0ABC.CA.USA", "", drop_reason::no_station},
      {"nothing after @", "R:930101/1200Z @", "", drop_reason::no_station},
      {"only : and a blank after @, a state in the free text before it",
       "R:930101/1200Z [ANYTOWN, CA] @: ", "", drop_reason::no_station},
      {"no call between @ and the address", "R:930101/1200Z @:.CA.USA", "",
       drop_reason::no_station},
      {"only a suffix between @ and the address", "R:930101/1200Z @:-1.CA.USA", "",
       drop_reason::no_station},
      {"two blanks after @: without . the call part keeps a blank",
       "R:930101/1200Z @:  Q0ABC [ANYTOWN, CA] Z:92001",
       " Q0ABC" "      " ".#SOCAL.CA.USA.NA"},

      // ".NA" and ".USA".
      {".NA inside NAPA cuts the address to .NA", "R:930101/1200Z @:QX0ABC.NAPA.CA.USA.NA",
       "", drop_reason::no_state},
      {"complete address: zip of another range not read",
       "R:930101/1200Z @:QX0ABC.#SOCAL.CA.USA.NA [ANYTOWN] Z:75001",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {".NA without .USA: no .USA.", "R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA",
       "", drop_reason::outside_usa},
      {"a station in Canada: ON is no state", "R:930101/1200Z @:QX0ABC.#TOR.ON.CAN.NA", "",
       drop_reason::no_state},
      {".USA completed, the rest dropped",
       "R:930101/1200Z @:QX0ABC.#NOCAL.CA.USA [ANYTOWN] Z:92001",
       "QX0ABC" "      " ".#NOCAL.CA.USA.NA"},

      // A state code ending the address.
      {"state code at the very end of the line, no zip", "R:930101/1200Z @:QX0ABC.CA",
       "", drop_reason::no_state},
      {"state code followed by a blank", "R:930101/1200Z @:QX0ABC.CA ",
       "QX0ABC" "      " ".CA.USA.NA"},
      {"state code and blank: completed at the blank, zip not read",
       "R:930101/1200Z @:QX0ABC.#SOCAL.CA [ANYTOWN] Z:75001",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"state code at the end, zip earlier in the line", "R:930101/1200Z Z:92001 @:QX0ABC.CA",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"AL at the end of .NOCAL completes it with no state element",
       "R:930101/1200Z @:QX0ABC.NOCAL [ANYTOWN] Z:94100", "", drop_reason::no_state},
      {"address . cut at a blank right after it", "R:930101/1200Z @:QX0ABC. X.USA",
       "", drop_reason::no_state},

      // Where the split meets an address already completed from ".USA".
      {".USA completed, then the address cut at a blank and completed again",
       "R:930101/1200Z @:QX0ABC.CA X.USA", "QX0ABC" "      " ".CA.USA.NA"},
      {".USA completed, then cut at a blank to no state: not rebuilt from the zip",
       "R:930101/1200Z @:QX0ABC.#ABC X.CA.USA Z:92001", "", drop_reason::no_state},

      // Suffixes and separators in the call.
      {"-1 suffix with a .", "R:930101/1200Z @:QX0ABC-1.TX.USA",
       "QX0ABC" "      " ".TX.USA.NA"},
      {"-1 suffix with a ., four-character call", "R:930101/1200Z @:Q0AB-1.TX.USA",
       " Q0AB " "      " ".TX.USA.NA"},
      {"-1 suffix without .: cut at the separator in position 6",
       "R:930101/1200Z @:Q0ABC-1 [ANYTOWN] Z:75001",
       " Q0ABC" "      " ".#NTX.TX.USA.NA"},
      {"-1 suffix without .: cut to six characters", "R:930101/1200Z @:QX0ABC-1 [ANYTOWN] Z:75001",
       "QX0ABC" "      " ".#NTX.TX.USA.NA"},
      {"separator in position 4 without .", "R:930101/1200Z @:Q0A-1 [ANYTOWN] Z:75001",
       " Q0A  " "      " ".#NTX.TX.USA.NA"},
      {"/ is no separator: call part kept, 7-character field",
       "R:930101/1200Z @:Q0AB/P [ANYTOWN] Z:75001",
       " Q0AB/P" "      " ".#NTX.TX.USA.NA"},
      {"five-character call ending the line, zip before it", "R:930101/1200Z Z:92001 @:Q0ABC",
       " Q0ABC" "      " ".#SOCAL.CA.USA.NA"},

      // The free-text scan and its "]" replacement.
      {"] closing the line is never read", "R:930101/1200Z @:Q0ABC [ANYTOWN, CA]",
       "", drop_reason::no_state},
      {"] followed by a blank", "R:930101/1200Z @:Q0ABC [ANYTOWN, CA] ",
       " Q0ABC" "      " ".CA.USA.NA"},
      {"state code followed by a letter", "R:930101/1200Z @:Q0ABC [ANYTOWN, CAX] ",
       "", drop_reason::no_state},
      {"hyphens are separators", "R:930101/1200Z @:QX0ABC [ANYTOWN-CA-] ",
       "QX0ABC" "      " ".CA.USA.NA"},
      {"slashes are not separators", "R:930101/1200Z @:QX0ABC [ANYTOWN/CA/] ",
       "", drop_reason::no_state},
      {"TABs are separators", "R:930101/1200Z @:QX0ABC\tCA\tX", "QX0ABC" "      " ".CA.USA.NA"},
      {"NY in the free text, no zip", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] ",
       "QX0ABC" "      " ".NY.USA.NA"},
      {"scan starts at 17: CA at 17-18 after a blank at 16 is not seen",
       "R:930101/1200Z  CA XXXX", "", drop_reason::no_state},
      {"scan starts at 17: CA at 18-19 between blanks at 17 and 20",
       "R:930101/1200Z   CA XXXX", "R:9301" "      " ".CA.USA.NA"},
      {"letter next to a blank as state: .A.USA.NA, no state element",
       "R:930101/1200Z @:QX0ABC [ANYTOWN, A ] ", "", drop_reason::no_state},

      // Zip ranges, bounds exclusive, on a line without a free-text state.
      {"zip 89999", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:89999", "", drop_reason::no_state},
      {"zip 90000", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:90000",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"zip 93999", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:93999",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"zip 94000", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:94000",
       "QX0ABC" "      " ".#NOCAL.CA.USA.NA"},
      {"zip 96699", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:96699",
       "QX0ABC" "      " ".#NOCAL.CA.USA.NA"},
      {"zip 96700", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:96700", "", drop_reason::no_state},
      {"zip 74999", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:74999", "", drop_reason::no_state},
      {"zip 75000", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:75000",
       "QX0ABC" "      " ".#NTX.TX.USA.NA"},
      {"zip 76499", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:76499",
       "QX0ABC" "      " ".#NTX.TX.USA.NA"},
      {"zip 76500", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:76500",
       "QX0ABC" "      " ".#STX.TX.USA.NA"},
      {"zip 77499", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:77499",
       "QX0ABC" "      " ".#STX.TX.USA.NA"},
      {"zip 77501", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:77501",
       "QX0ABC" "      " ".#STX.TX.USA.NA"},
      {"zip 78799", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:78799",
       "QX0ABC" "      " ".#STX.TX.USA.NA"},
      {"zip 78800", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:78800",
       "QX0ABC" "      " ".#WTX.TX.USA.NA"},
      {"zip 79999", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:79999",
       "QX0ABC" "      " ".#WTX.TX.USA.NA"},
      {"zip 80000", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:80000", "", drop_reason::no_state},
      {"zip compared as a number: 9.3E4", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:9.3E4",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"only five characters read: 92 00 is 9200", "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:92 001",
       "", drop_reason::no_state},
      {"zip beyond single precision, no free-text state",
       "R:930101/1200Z @:QX0ABC [ANYTOWN] Z:9E+99",
       "", drop_reason::no_state},

      // Zips outside every range leave the free-text state; a zip in a range overrides it.
      {"NY and zip 89999", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:89999",
       "QX0ABC" "      " ".NY.USA.NA"},
      {"NY and zip 96700", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:96700",
       "QX0ABC" "      " ".NY.USA.NA"},
      {"NY and zip 74999", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:74999",
       "QX0ABC" "      " ".NY.USA.NA"},
      {"NY and zip 80000", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:80000",
       "QX0ABC" "      " ".NY.USA.NA"},
      {"NY overridden by zip 92001", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:92001",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"TX in the free text and zip 77500", "R:930101/1200Z @:QX0ABC [ANYTOWN, TX] Z:77500",
       "", drop_reason::no_state},
      {"NY and a zip beyond single precision", "R:930101/1200Z @:QX0ABC [ANYTOWN, NY] Z:9E+99",
       "QX0ABC" "      " ".NY.USA.NA"},

      // SD is in the state-code list, between SC and TN; SK, a Canadian province, is not.
      {"SD element", "R:930101/1200Z @:QX0ABC.SD.USA", "QX0ABC" "      " ".SD.USA.NA"},
      {"SD element, .NOAM cut at its .NA", "R:930101/1200Z @:W0SD.SD.USA.NOAM",
       " W0SD " "      " ".SD.USA.NA"},
      {"SD in the free text", "R:930101/1200Z @:QX0ABC [Pierre, SD] ",
       "QX0ABC" "      " ".SD.USA.NA"},
      {"SK element", "R:930101/1200Z @:QX0ABC.SK.USA", "", drop_reason::no_state},
      {"SK in the free text", "R:930101/1200Z @:QX0ABC [ANYTOWN, SK] ", "", drop_reason::no_state},
      {"SK ending the address before a blank", "R:930101/1200Z @:QX0ABC.SK [ANYTOWN] ",
       "", drop_reason::no_state},
      {"SD ending the address before a blank", "R:930101/1200Z @:QX0ABC.SD [ANYTOWN] ",
       "QX0ABC" "      " ".SD.USA.NA"},

      // The "#" marker.
      {"digit 0 after the leading . gets .#", "R:930101/1200Z @:QX0ABC.0.CA.USA",
       "QX0ABC" "      " ".#0.CA.USA.NA"},
      {"digit 1 after the leading . is kept", "R:930101/1200Z @:QX0ABC.1.CA.USA",
       "QX0ABC" "      " ".1.CA.USA.NA"},
      {"digit 8 after the leading . is kept", "R:930101/1200Z @:QX0ABC.8.CA.USA",
       "QX0ABC" "      " ".8.CA.USA.NA"},
      {"digit 9 after the leading . gets .#", "R:930101/1200Z @:QX0ABC.9.CA.USA",
       "QX0ABC" "      " ".#9.CA.USA.NA"},
      {"area without # gets .#", "R:930101/1200Z @:QX0ABC.SOCAL.CA.USA",
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA"},
      {"text before the # is dropped", "R:930101/1200Z @:QX0ABC.NORTH.#ABC.NY.USA",
       "QX0ABC" "      " ".#ABC.NY.USA.NA"},

      // Call alignment.
      {"call too short (1 character)", "R:930101/1200Z @:Q.TX.USA", "",
       drop_reason::call_too_short},
      {"call too short (2 characters)", "R:930101/1200Z @:Q0.TX.USA",
       "", drop_reason::call_too_short},
      {"three-character call", "R:930101/1200Z @:Q0A.TX.USA", " Q0A  " "      " ".TX.USA.NA"},
      {"four-character call", "R:930101/1200Z @:Q0AB.TX.USA", " Q0AB " "      " ".TX.USA.NA"},
      {"five-character call", "R:930101/1200Z @:Q0ABC.TX.USA", " Q0ABC" "      " ".TX.USA.NA"},
      {"six-character call", "R:930101/1200Z @:QX0ABC.TX.USA", "QX0ABC" "      " ".TX.USA.NA"},
      {"letter in column 3 after the blank", "R:930101/1200Z @:QXABC.TX.USA",
       "", drop_reason::call_digit_missing},
      {"colon in column 3 (code 58)", "R:930101/1200Z @:QX:ABC.TX.USA",
       "", drop_reason::call_digit_missing},
      {"slash in column 3 (code 47) passes", "R:930101/1200Z @:QX/ABC.TX.USA",
       "QX/ABC" "      " ".TX.USA.NA"},

      // The record's tests in their order: ".USA.", the call, then the long address.
      {"no .USA. is told before a call without a digit", "R:930101/1200Z @:QXABC.#SOCAL.CA.NA",
       "", drop_reason::outside_usa},
      {"a call without a digit is told before a long address's non-state",
       "R:930101/1200Z @:QXABC.CA.#ABCDEFGHIJKL.XX.USA", "", drop_reason::call_digit_missing},

      // The scan of the address from its 17th character.
      {"first separator pair from 17 encloses XX",
       "R:930101/1200Z @:QX0ABC.CA.#ABCDEFGHIJKL.XX.USA",
       "", drop_reason::no_state},
      {"scan starts at 17: XX between the . at 16 and 19 is not judged",
       "R:930101/1200Z @:QX0ABC.CA.#ABCDEFGHIJ.XX.USA",
       "QX0ABC" "      " ".CA.#ABCDEFGHIJ.XX.USA.NA"},
      {"only the first separator pair is judged",
       "R:930101/1200Z @:QX0ABC.CA.#ABCDEFGHIJKL.TX.XX.USA",
       "QX0ABC" "      " ".CA.#ABCDEFGHIJKL.TX.XX.USA.NA"},
      {"] in the address becomes a blank", "R:930101/1200Z @:QX0ABC.CA.#ABCDEFGHIJKL.TX].USA",
       "QX0ABC" "      " ".CA.#ABCDEFGHIJKL.TX .USA.NA"},

      // Lines near the text limit: a join over 32767 bytes rejects the line.
      {"32767 characters, accepted",
       "R:930101/1200Z @:QX0ABC.CA." + Text(32736, 'X') + ".USA",
       "QX0ABC" "      " ".CA." + Text(32736, 'X') + ".USA.NA"},
      {"32767 characters, no @: .NA would pass the limit (.NA added)",
       "R:930101/1200Z QX0ABC." + Text(32738, 'X') + ".CA.USA", "", drop_reason::too_long},
      {"32767 characters, no @: .USA.NA would pass the limit (.USA.NA added)",
       "R:9." + Text(32760, 'X') + "CA ", "", drop_reason::too_long},
      {"32764 characters, no @: the record would pass the limit (the record)",
       "R:9." + Text(32753, 'X') + ".CA.USA", "", drop_reason::too_long},
      // The largest lines that still give a record, and the smallest that are dropped.
      {"32754 characters, no call: the record is exactly 32767 characters",
       "R:9." + Text(32743, 'X') + ".CA.USA",
       "R:9   " "      " ".#" + Text(32743, 'X') + ".CA.USA.NA"},
      {"32755 characters, no call: the record would be 32768 characters",
       "R:9." + Text(32744, 'X') + ".CA.USA", "", drop_reason::too_long},
      {"32764 characters, no @: .NA still fits",
       "R:930101/1200Z QX0ABC." + Text(32735, 'X') + ".CA.USA",
       "R:9301" "      " ".#" + Text(32735, 'X') + ".CA.USA.NA"},
      {"32765 characters, no @: .NA would pass the limit",
       "R:930101/1200Z QX0ABC." + Text(32736, 'X') + ".CA.USA", "", drop_reason::too_long},
  };
  // clang-format on
  return table;
}

// A line or record for a failure message: control bytes made visible, long ones shortened.
std::string shown(const Text& t) {
  // The quotes matter as much as the text: records differ in a blank in front or behind, as " Q0AB
  // " does from "Q0AB", and a rejected line shows as a bare pair of quotes. The length is taken
  // before visible() has worked on the text.
  if (t.size() <= 120) return "\"" + visible(t) + "\"";
  // Here the text has at least 121 characters, so size() - 20 is 101 or more: it cannot go below
  // zero, and the first 50 and last 20 never overlap. The count at the end is needed because
  // neighbouring rows may differ in nothing but the number of "X", which head and tail don't show.
  return "\"" + visible(t.substr(0, 50)) + "..." + visible(t.substr(t.size() - 20)) + "\" (" +
         std::to_string(t.size()) + " characters)";
}

// Runs one row and reports each difference without stopping, so a single bad row doesn't hide the
// ones after it. Both orders of the table go through here, which keeps their demands identical.
void check_row(const normalise_case& c) {
  // The normaliser works in place: the route line goes in and the record, or an empty text, comes
  // out in the same variable. The copy keeps the shared table unchanged for the next test and
  // leaves the original line for the messages below.
  Text working_line = c.route_line;
  // Declared outside the macro because it is read again further down. If the call throws, it stays
  // none and the throw itself fails the row.
  drop_reason reason = drop_reason::none;
  // Lines that are too long, or whose zip is a number like 9E+99, must end in an ordinary result
  // and not in an exception. Catching it here also lets the remaining rows run.
  EXPECT_NO_THROW(reason = normalise_route_line(working_line));
  // EXPECT_TRUE on a comparison, with the texts added through shown(): EXPECT_EQ would print both
  // sides itself, over 32000 characters for the longest rows. For a rejected line this also
  // demands that the text was emptied, so nothing of the route line may be left in it.
  EXPECT_TRUE(working_line == c.record)
      << "row: " << c.note << "\n  route line: " << shown(c.route_line)
      << "\n  expected:   " << shown(c.record) << "\n  got:        " << shown(working_line);
  // The reasons are compared by their words so that a failure can be read without looking up enum
  // values. Text() around both sides makes it a comparison of characters; EXPECT_EQ on two plain
  // char pointers would compare addresses.
  EXPECT_EQ(Text(drop_reason_words(reason)), Text(drop_reason_words(c.reason)))
      << "row: " << c.note << "\n  route line: " << shown(c.route_line);
}

// Walks the rows from first to last. Each row starts from its own copy of the line, so rows can be
// added anywhere in the table.
TEST(RouteNormalise, Table) {
  for (const auto& c : cases()) check_row(c);
}

// Nothing is carried from one call to the next: the table gives the same in the other order.
TEST(RouteNormalise, TableBackwards) {
  // A reference, so both orders run over the very same rows and not over a second copy.
  const auto& table = cases();
  // Most rows now follow a different neighbour: "worked 6", with zip 77500 and no state, comes
  // after the row without "@" instead of after "worked 5". A state, zip or address left over from
  // the line before would give a different result in one of the two orders.
  for (auto it = table.rbegin(); it != table.rend(); ++it) check_row(*it);
}

// Every record the normalisation builds has the layout a check of the lookup file expects.
TEST(RecordLayout, EveryBuiltRecordHasIt) {
  // Counts the rows really checked, for the guard after the loop.
  int records = 0;
  for (const auto& c : cases()) {
    // A rejected line has no record and so no layout to keep; its empty text is skipped before it
    // reaches the check.
    if (c.record.empty()) continue;
    ++records;
    // The check is given the expected record from the table, not fresh output of the normaliser.
    // It is check_row that ties the output to these texts, so the two tests together show that
    // what is built also passes the layout check.
    const record_layout_fault fault = record_layout_fault_of(c.record);
    // Column 0 means that the record keeps the layout; any other value is the column, counted from
    // 1, where it departs, and the message then adds what was wanted there.
    EXPECT_EQ(fault.column, 0) << c.note << ": " << shown(c.record) << " departs at column "
                               << fault.column << " (" << fault.expected << ")";
  }
  // Without this the test would pass having checked nothing if the loop ever skipped all rows. The
  // bound is a floor and not the exact count, so rows may come and go.
  EXPECT_GT(records, 20);
}

// Tries the layout check by itself on handwritten lines, broken ones among them, and expects the
// leftmost departure: "QX0ABC" alone also lacks its address, yet column 7, the first missing
// blank, is the one to be told.
TEST(RecordLayout, WhereALineDepartsFromIt) {
  // Local to this test, since its rows describe a finished line and the place of its fault, unlike
  // the rows of the big table.
  struct layout_case {
    const char* note;
    // A whole line of a lookup file without its line end.
    Text line;
    // Counted from 1, with 0 for a line that keeps the layout. A six-character call and five
    // blanks fill columns 1 to 11, so the "." stands at 12, where the sixth blank is due.
    int column;
    // The words the check must give for that column; left empty, and not compared, where column is
    // 0.
    Text expected;
  };
  // Two widths are covered. A six-character call field has its blanks in columns 7 to 12 and the
  // "." at 13. With a blank in front the field may take seven, as in " N0CALL", which moves the
  // blanks to 8 to 13 and the "." to 14; that is why the same call with five blanks is faulted at
  // 13 for want of a blank and not accepted as the narrow form.
  const layout_case table[] = {
      {"record", "QX0ABC      .CA.USA.NA", 0, ""},
      {"blank in front, padded", " Q0AB       .CA.USA.NA", 0, ""},
      {"wide call field", " N0CALL      .TX.USA.NA", 0, ""},
      {"address alone, no more", "QX0ABC      .", 0, ""},
      {"five blanks", "QX0ABC     .CA.USA.NA", 12, "a blank"},
      {"seven blanks", "QX0ABC       .CA.USA.NA", 13, "the \".\" that begins the address"},
      {"a tab for the blanks", "QX0ABC\t.CA.USA.NA", 7, "a blank"},
      {"a tab for the blanks after a blank in front", " Q0ABC\t.CA.USA.NA", 7, "a blank"},
      {"no address", "QX0ABC      ", 13, "the \".\" that begins the address"},
      {"call only", "QX0ABC", 7, "a blank"},
      {"call not aligned", "Q0ABC       .CA.USA.NA", 3,
       "the call's digit (a character no higher than \"9\")"},
      {"short line", "QX", 3, "the call's digit (a character no higher than \"9\")"},
      {"no call", "            .CA.USA.NA", 1, "a call"},
      {"wide field, address one column early", " N0CALL     .TX.USA.NA", 13, "a blank"},
      {"seventh character without the blank in front", "QX0ABCD      .CA.USA.NA", 7, "a blank"},
      {"seventh character after a digit third", " Q01234      .CA.USA.NA", 7, "a blank"},
  };
  // Every row is tried even after a failure, and the note tells which one it was.
  for (const auto& c : table) {
    const record_layout_fault fault = record_layout_fault_of(c.line);
    EXPECT_EQ(fault.column, c.column) << c.note;
    // For a line in order only the 0 is promised; what the fault's words hold then is left open.
    if (c.column != 0) {
      // Exact wording is demanded, so rewording a message of the layout check means changing the
      // rows above with it.
      EXPECT_EQ(Text(fault.expected), c.expected) << c.note;
    }
  }
}

// Pins the list of state codes directly, where the table reaches it only through whole route lines
// and for a few codes.
TEST(RouteNormalise, StateCodeList) {
  // The exact length notices any code added or lost, even one no other line here names: one more
  // code with its blank makes it 158. Whoever changes the list on purpose changes this number too.
  EXPECT_EQ(text_len(kStateCodeList), 155);
  // text_find gives 0 for "not found", so a non-zero result means present. Searching for three
  // codes at once also fixes the neighbours of SD and the single blanks between them.
  EXPECT_NE(text_find(kStateCodeList, "SC SD TN"), 0);
  // No row of the table uses PR, so this is the one place in these tests that keeps it in the
  // list.
  EXPECT_NE(text_find(kStateCodeList, "PR"), 0);
  // Three rows of the table rest on this: SK as an address element, in the free text and before a
  // blank must all end in no_state.
  EXPECT_EQ(text_find(kStateCodeList, "SK"), 0);
  // DC has no row in the table either; an address ending in .DC.USA.NA finds no match in this
  // list.
  EXPECT_EQ(text_find(kStateCodeList, "DC"), 0);
}

}  // namespace
