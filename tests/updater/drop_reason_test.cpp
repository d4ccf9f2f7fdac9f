// drop_reason_test.cpp: one harvest line for each reason a line gives no record, through the
// intake's tests and the normalisation's, with the words the dry run shows for it.
#include "drop_reason.h"

#include <gtest/gtest.h>

#include "harvest_intake.h"
#include "text.h"

namespace {

struct reason_case {
  Text line;
  const char* words;  // "" for a line that gives a record
};

const reason_case kReasons[] = {
    {"r:930101/1200Z @:QX0ABC.CA.USA", "not a route line"},
    {"R:930101/1200Z @:G0ABC.#LDN.EU", "a continent other than North America"},
    {"R:930101/1200Z @:G0ABC.#LDN.GBR.EU",
     "a station outside the USA (RECORDS=WORLD in MORSKALE.INI makes records for it)"},
    {"R:930101/1200Z @:QX0ABC.CA.USA [veskor]", "holds \"VESKOR\" (left out by design)"},
    {"R:930101/1200Z @:", "no station after \"@\""},
    {"R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA", "no \".USA.\" (a station outside the USA)"},
    {"R:930101/1200Z @:QX0ABC [ANYTOWN]", "no state found"},
    {"R:930101/1200Z @:Q0.TX.USA", "a call too short"},
    {"R:930101/1200Z @:QXABC.TX.USA", "a call without a digit in second or third place"},
    {"R:9." + Text(32744, 'X') + ".CA.USA", "a line too long to make a record"},
    // Lines that give a record name no reason.
    {"R:930101/1200Z @:qx0abc.ca.usa", ""},
    {" Q0AAA      .#SOCAL.CA.USA.NA", ""},
    {"no R:     .EU, a ready record", ""},
};

TEST(DropReason, OneHarvestLineForEach) {
  for (const reason_case& c : kReasons) {
    const intake_line taken = intake_record_of(c.line);
    const Text shown_line = text_left(c.line, 60);
    EXPECT_EQ(Text(drop_reason_words(taken.reason)), Text(c.words)) << shown_line;
    EXPECT_EQ(taken.record.empty(), taken.reason != drop_reason::none) << shown_line;
  }
}

}  // namespace
