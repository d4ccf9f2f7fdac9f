// Whole stations through the built programs: the example station, harvested and merged twice,
// and the updater's runs that end early.
#include <gtest/gtest.h>

#include "station_dir.h"

namespace {

const std::string kExample = std::string(TESTS_SOURCE_DIR) + "/../../examples/station";
const std::string kExpected = std::string(TESTS_SOURCE_DIR) + "/expected/example";

std::string expected(const std::string& name) {
  return read_file(kExpected + "/" + name).value_or("<missing expected " + name + ">");
}

// A copy of the example station with a MORSKALE.INI naming its own directories.
struct example_station : station {
  example_station() {
    copy_tree(kExample + "/msgs", msgs());
    original_lookup = *read_file(msg("HLOOKUP.BB"));
  }
  std::string file(const std::string& name) const {
    return read_file(msg(name)).value_or("<missing>");
  }
  std::string original_lookup;
};

TEST(ExampleStation, HarvestAndMergeTwice) {
  example_station s;
  process_result harvest = run_process(TALVIREN_PATH, {}, s.home());
  EXPECT_EQ(harvest.status, 0) << visible(harvest.out);
  EXPECT_EQ(visible(s.file("LOOKUP.IN")), visible(expected("LOOKUP.IN")));
  EXPECT_EQ(visible(s.file("MSGNO.FIL")), visible(" 122 \r\n"));

  process_result update = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(update.status, 0) << visible(update.out);
  EXPECT_EQ(update.out, "");
  EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(expected("HLOOKUP.BB")));
  EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(expected("NEWADR.IN")));
  EXPECT_EQ(s.file("HLOOKUP.OLD"), s.original_lookup);  // the first run had no backup yet
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW")));

  // The second round reads message 122 again; its station is known, so nothing changes.
  EXPECT_EQ(run_process(TALVIREN_PATH, {}, s.home()).status, 0);
  EXPECT_EQ(visible(s.file("LOOKUP.IN")),
            visible("R:240419/1313Z 10@:QJ9HIJ.#NOCAL.CA.USA.NA [Eureka] Z:95501\r\n"));
  EXPECT_EQ(run_process(MORSKALE_PATH, {}, s.home()).status, 0);
  EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(expected("HLOOKUP.BB")));
  EXPECT_EQ(visible(s.file("HLOOKUP.OLD")), visible(expected("HLOOKUP.BB")));
  EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(expected("NEWADR.IN")));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
}

TEST(ExampleStation, WithoutLookupFileTheHarvestStays) {
  example_station s;
  EXPECT_EQ(run_process(TALVIREN_PATH, {}, s.home()).status, 0);
  std::remove(s.msg("HLOOKUP.BB").c_str());
  process_result r = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("\r\nFile not found in module MORSKALE at address ", 0), 0u)
      << visible(r.out);
  EXPECT_FALSE(file_exists(s.msg("NEWADR.IN")));  // a failed run leaves the log as it found it
  EXPECT_EQ(visible(s.file("LOOKUP.IN")), visible(expected("LOOKUP.IN")));
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW")));
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.BB")));
}

TEST(ExampleStation, RotationThatCannotBeMadeKeepsEverything) {
  // A directory where the backup should go: it can be neither deleted nor replaced, which the
  // run finds before it writes anything.
  example_station s;
  EXPECT_EQ(run_process(TALVIREN_PATH, {}, s.home()).status, 0);
  make_dir(s.msg("HLOOKUP.OLD"));
  write_file(s.msg("HLOOKUP.OLD") + "/keep", "x");
  process_result r = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(visible(r.out),
            visible("\r\nPath/File access error in module MORSKALE at address 2B02:0019\r\n"));
  EXPECT_EQ(r.err, in_program_line_ends("morskale: HLOOKUP.OLD: Is a directory\n"));
  EXPECT_EQ(s.file("HLOOKUP.BB"), s.original_lookup);
  EXPECT_EQ(visible(s.file("LOOKUP.IN")), visible(expected("LOOKUP.IN")));
  EXPECT_FALSE(file_exists(s.msg("NEWADR.IN")));  // the failed run's records are not logged
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW")));
}

}  // namespace
