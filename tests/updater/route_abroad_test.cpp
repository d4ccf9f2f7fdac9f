// route_abroad_test.cpp: route lines of stations outside the USA, through the intake of a
// station of every country (RECORDS=WORLD) and of one of the USA alone.
//
// Every record and reason was worked out by hand from the rule for a line from abroad: the
// station address (after the call, up to the first blank) whose last element is a continent,
// the one before it three letters other than USA, and no element USA.
#include "route_abroad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harvest_intake.h"
#include "lookup_record.h"
#include "route_normalise.h"
#include "station_dir.h"
#include "update_station.h"

namespace {

const drop_reason kNone = drop_reason::none;

struct abroad_case {
  const char* note;
  Text line;
  Text record;                       // on a station of every country; "" = dropped
  drop_reason world_reason = kNone;  // why it is dropped there
  drop_reason usa_reason = drop_reason::station_abroad;  // why a station of the USA drops it
};

Text call(const Text& rest) {
  return "R:261230/1532Z 4411@:" + rest;
}

const std::vector<abroad_case>& cases() {
  // clang-format off
  static const std::vector<abroad_case> table = {
      // Countries and every continent form, with and without areas.
      {"Germany, EURO", call("DB0ABC.#BAY.DEU.EURO"), "DB0ABC" "      " ".#BAY.DEU.EU"},
      {"Germany, EU", call("DL1ABC.#NRW.DEU.EU"), "DL1ABC" "      " ".#NRW.DEU.EU"},
      {"Canada, NOAM, with a province", call("VE3XYZ.#TOR.ON.CAN.NOAM"),
       "VE3XYZ" "      " ".#TOR.ON.CAN.NA"},
      {"Canada, NA", call("VE7ABC.BC.CAN.NA"), "VE7ABC" "      " ".BC.CAN.NA"},
      {"Saskatchewan: the .SK filter does not apply", call("VE5ABC.SK.CAN.NOAM"),
       "VE5ABC" "      " ".SK.CAN.NA"},
      {"Mexico, NOAM", call("XE1ABC.MEX.NOAM"), "XE1ABC" "      " ".MEX.NA"},
      {"Britain, numbered area", call("GB7ABC.#32.GBR.EU"), "GB7ABC" "      " ".#32.GBR.EU"},
      {"France", call("F6ABC.#75.FRA.EU"), " F6ABC" "      " ".#75.FRA.EU"},
      {"Spain", call("EA7ABC.#AND.ESP.EURO"), "EA7ABC" "      " ".#AND.ESP.EU"},
      {"Netherlands, no area", call("PA3ABC.NLD.EU"), "PA3ABC" "      " ".NLD.EU"},
      {"Austria", call("OE1ABC.#WIE.AUT.EURO"), "OE1ABC" "      " ".#WIE.AUT.EU"},
      {"Switzerland", call("HB9ABC.CHE.EU"), "HB9ABC" "      " ".CHE.EU"},
      {"Finland", call("OH2ABC.FIN.EU"), "OH2ABC" "      " ".FIN.EU"},
      {"Sweden", call("SM5ABC.#STH.SWE.EU"), "SM5ABC" "      " ".#STH.SWE.EU"},
      {"Italy, area without #", call("I0ABC.LAZ.ITA.EU"), " I0ABC" "      " ".LAZ.ITA.EU"},
      {"Japan, ASIA", call("JA1ABC.#TOK.JPN.ASIA"), "JA1ABC" "      " ".#TOK.JPN.AS"},
      {"India, AS", call("VU2ABC.IND.AS"), "VU2ABC" "      " ".IND.AS"},
      {"Israel, ASIA", call("4X1ABC.ISR.ASIA"), "4X1ABC" "      " ".ISR.AS"},
      {"Australia, AUNZ", call("VK2ABC.#SYD.NSW.AUS.AUNZ"), "VK2ABC" "      " ".#SYD.NSW.AUS.OC"},
      {"New Zealand, OCEA", call("ZL1ABC.NZL.OCEA"), "ZL1ABC" "      " ".NZL.OC"},
      {"Philippines, OC", call("DU1ABC.PHL.OC"), "DU1ABC" "      " ".PHL.OC"},
      {"South Africa, AFRI", call("ZS6ABC.#JHB.ZAF.AFRI"), "ZS6ABC" "      " ".#JHB.ZAF.AF"},
      {"Kenya, AF", call("5Z4ABC.KEN.AF"), "5Z4ABC" "      " ".KEN.AF"},
      {"Brazil, SOAM", call("PY2ABC.#SPO.BRA.SOAM"), "PY2ABC" "      " ".#SPO.BRA.SA"},
      {"Argentina, SA", call("LU1ABC.ARG.SA"), "LU1ABC" "      " ".ARG.SA"},
      {"Norway", call("LA1ABC.NOR.EU"), "LA1ABC" "      " ".NOR.EU"},
      {"Poland", call("SP9ABC.POL.EU"), "SP9ABC" "      " ".POL.EU"},
      {"Korea", call("HL1ABC.KOR.AS"), "HL1ABC" "      " ".KOR.AS"},

      // Calls of five to seven characters, suffixes, and what follows the address.
      {"five characters, a blank in front", call("G4ABC.GBR.EURO"), " G4ABC" "      " ".GBR.EU"},
      {"seven characters: six are kept", call("DL1ABCD.DEU.EU"), "DL1ABC" "      " ".DEU.EU"},
      {"six with a letter third: the wide field", call("G4ABCD.GBR.EU"),
       " G4ABCD" "      " ".GBR.EU"},
      {"seven with a letter third: the wide field", call("M0ABCDE.GBR.EU"),
       " M0ABCD" "      " ".GBR.EU"},
      {"a suffix", call("DB0ABC-8.#BAY.DEU.EURO"), "DB0ABC" "      " ".#BAY.DEU.EU"},
      {"town and zip after the address", call("DB0ABC.#BAY.DEU.EURO [Muenchen] Z:80331"),
       "DB0ABC" "      " ".#BAY.DEU.EU"},
      {"in lower case: the record in capitals", "R:261230/1532Z @:db0abc.#bay.deu.euro",
       "DB0ABC" "      " ".#BAY.DEU.EU"},
      {"no : after the @, a blank before the call", "R:261230/1532Z @ F6ABC.FRA.EU",
       " F6ABC" "      " ".FRA.EU"},
      {"an empty element", call("OH2ABC.#HEL..FIN.EU"), "OH2ABC" "      " ".#HEL..FIN.EU"},

      // Records of at most 127 characters.
      {"127 characters", call("DB0ABC.#" + Text(106, 'X') + ".DEU.EU"),
       "DB0ABC" "      " ".#" + Text(106, 'X') + ".DEU.EU"},
      {"128 characters", call("DB0ABC.#" + Text(107, 'X') + ".DEU.EU"), "", drop_reason::too_long},
      {"127 once EURO is EU", call("DB0ABC.#" + Text(106, 'X') + ".DEU.EURO"),
       "DB0ABC" "      " ".#" + Text(106, 'X') + ".DEU.EU"},
      {"128 in the wide field", call("G4ABCD.#" + Text(106, 'X') + ".GBR.EU"), "",
       drop_reason::too_long},
      {"a line near the text limit", call("DB0ABC.#" + Text(32700, 'X') + ".DEU.EU"), "",
       drop_reason::too_long},

      // Lines from abroad that still give no record.
      {"a call too short", call("DB.DEU.EU"), "", drop_reason::call_too_short},
      {"a call without a digit", call("DBABC.DEU.EU"), "", drop_reason::call_digit_missing},
      {"no call", call(".DEU.EU"), "", drop_reason::no_station},
      {"VESKOR", call("DB0ABC.#BAY.DEU.EU [Veskor]"), "", drop_reason::left_out_word},

      // Lines that are not from abroad go through the rules for the USA.
      {"no continent", call("DB0ABC.#BAY.DEU"), "", drop_reason::no_country_and_continent,
       drop_reason::no_state},
      {"no country", call("DB0ABC.#BAY.EURO"), "", drop_reason::no_country_and_continent,
       drop_reason::other_continent},
      {"a country of two letters", call("DB0ABC.#BAY.DE.EU"), "",
       drop_reason::no_country_and_continent, drop_reason::other_continent},
      {"no known continent", call("DB0ABC.#BAY.DEU.EUR"), "",
       drop_reason::no_country_and_continent, drop_reason::other_continent},
      {"a country with a digit", call("DB0ABC.#BAY.D3U.EU"), "",
       drop_reason::no_country_and_continent, drop_reason::other_continent},
      {".NA without .USA", call("QX0ABC.#SOCAL.CA.NA"), "",
       drop_reason::no_country_and_continent, drop_reason::outside_usa},
      {"USA with another continent", call("QX0ABC.#SOCAL.CA.USA.EU"), "",
       drop_reason::other_continent, drop_reason::other_continent},
      {"USA, then a country and a continent", call("QX0ABC.CA.USA.NA.CAN.NOAM"),
       "QX0ABC" "      " ".CA.USA.NA", kNone, kNone},
      {"a blank before the address", call("DB0ABC [Muenchen] .DEU.EU"), "",
       drop_reason::other_continent, drop_reason::other_continent},
      {"no address, no state", call("QX0ABC [ANYTOWN]"), "", drop_reason::no_state,
       drop_reason::no_state},
      {"a US line", call("QX0ABC.#SOCAL.CA.USA.NOAM [Anytown] Z:92001"),
       "QX0ABC" "      " ".#SOCAL.CA.USA.NA", kNone, kNone},
  };
  // clang-format on
  return table;
}

TEST(RouteAbroad, OnAStationOfEveryCountry) {
  for (const abroad_case& c : cases()) {
    const intake_line taken = intake_record_of(c.line, record_scope::world);
    EXPECT_EQ(taken.record, c.record) << c.note;
    EXPECT_EQ(Text(drop_reason_words(taken.reason)), Text(drop_reason_words(c.world_reason)))
        << c.note;
  }
}

// A station of the USA alone makes none of these records but the US ones, and tells a line
// from abroad as such.
TEST(RouteAbroad, OnAStationOfTheUsaAlone) {
  for (const abroad_case& c : cases()) {
    const intake_line taken = intake_record_of(c.line, record_scope::usa);
    const Text want = c.usa_reason == kNone ? c.record : "";
    EXPECT_EQ(taken.record, want) << c.note;
    EXPECT_EQ(Text(drop_reason_words(taken.reason)), Text(drop_reason_words(c.usa_reason)))
        << c.note;
  }
}

// Every record from abroad has the lookup record's layout.
TEST(RouteAbroad, EveryRecordHasTheLayout) {
  int records = 0;
  for (const abroad_case& c : cases()) {
    if (c.record.empty()) continue;
    ++records;
    EXPECT_EQ(record_layout_fault_of(c.record).column, 0) << c.note;
  }
  EXPECT_GT(records, 30);
}

// --- the lines of the USA ---

std::vector<Text> lines_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<Text> lines;
  std::string line;
  for (char c : bytes.str()) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

const std::string kSource = std::string(TESTS_SOURCE_DIR) + "/../..";

// Route lines of the USA as stations write them: calls, areas, states, towns and zips drawn
// at random (the same every run).
std::vector<Text> generated_us_lines(int count) {
  std::mt19937 random(29);
  auto pick = [&](std::initializer_list<const char*> from) {
    return Text(*(from.begin() + random() % from.size()));
  };
  std::vector<Text> lines;
  for (int i = 0; i < count; ++i) {
    Text line = "R:261230/1532Z " + std::to_string(random() % 9999) + "@" + pick({":", "", ": "});
    line += pick({"QX", "Q", "N", "KA", "W", "QXY"}) + std::to_string(random() % 10) +
            pick({"ABC", "XY", "Z", "ABCD", "DEF-1", "GHI-12"});
    line += pick({".#SOCAL.CA.USA.NA", ".#NOCAL.CA.USA.NOAM", ".TX.USA", ".#NTX.TX.USA.NA",
                  ".NY.USA.NA", ".SD.USA.NOAM", ".MI.USA", ".#SEMI.MI.USA.NOAM", ".SOCAL.CA.USA",
                  ".CA", ".NOCAL", "", " ", ".#SOCAL.CA.NA", ".PR.USA.NA", ".VA"});
    line += pick(
        {"", " [Anytown]", " [Pierre, SD]", " [ANYTOWN, CA]", " [Tampa, FL] ", " [Oceanside]"});
    line += pick({"", " Z:92001", " Z:94501", " Z:75201", " Z:77500", " Z:79901", " Z:12180"});
    lines.push_back(line);
  }
  return lines;
}

// Every line that gives a record on a station of the USA alone gives the same record on a
// station of every country: over the project's corpora and many generated US lines.
TEST(RouteAbroad, EveryUsLineGivesTheSameRecordOnAStationOfEveryCountry) {
  std::vector<Text> lines = generated_us_lines(20000);
  for (const char* corpus :
       {"/tests/updater/corpus/route_lines.txt", "/tests/e2e/expected/example/LOOKUP.IN",
        "/fuzz/corpus/normalise/address_bracket", "/fuzz/corpus/normalise/bracket_state_zip",
        "/fuzz/corpus/normalise/socal_complete", "/fuzz/corpus/normalise/suffix_hash",
        "/fuzz/corpus/normalise/usa_completed", "/fuzz/corpus/normalise/wide_call_field",
        "/fuzz/corpus/normalise/zip_only"}) {
    const std::vector<Text> from = lines_of_file(kSource + corpus);
    EXPECT_FALSE(from.empty()) << corpus;
    lines.insert(lines.end(), from.begin(), from.end());
  }
  long us_records = 0;
  for (const Text& line : lines) {
    const intake_line usa = intake_record_of(line, record_scope::usa);
    const intake_line world = intake_record_of(line, record_scope::world);
    if (usa.record.empty()) continue;
    ++us_records;
    EXPECT_EQ(world.record, usa.record) << line;
  }
  EXPECT_GT(us_records, 5000);
}

// The corpus of real lines holds lines from at least ten countries; each gives its record on a
// station of every country and is told as a station outside the USA on one of the USA alone.
TEST(RouteAbroad, TheCorpusHoldsLinesFromTenCountries) {
  std::vector<Text> countries;
  for (const Text& line : lines_of_file(kSource + "/tests/updater/corpus/route_lines.txt")) {
    if (!is_line_from_abroad(text_upper(line))) continue;
    const intake_line world = intake_record_of(line, record_scope::world);
    EXPECT_EQ(world.reason, kNone) << line;
    EXPECT_EQ(intake_record_of(line, record_scope::usa).reason, drop_reason::station_abroad)
        << line;
    // The country: the element before the continent.
    const Text address = world.record.substr(world.record.find('.'));
    const size_t last = address.rfind('.');
    const Text country = address.substr(address.rfind('.', last - 1) + 1, 3);
    if (std::find(countries.begin(), countries.end(), country) == countries.end())
      countries.push_back(country);
  }
  EXPECT_GE(countries.size(), 10u);
}

}  // namespace
