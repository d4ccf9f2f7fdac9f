#include "harvest_intake.h"

#include <utility>

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
#include "route_normalise.h"

namespace {

constexpr int kHarvestChannel = 1;
constexpr int kLeftOverChannel = 2;

Text g_table[kIntakeTableSize + 1];
int g_record_count = 0;
bool g_lines_left = false;
const Text kEmpty;

// Continent designators of stations outside the lookup file's scope, tested as read.
const char* const kForeignDesignators[] = {".EU", ".AF", ".AS", ".OC", ".SA", ".SK"};

// The record for one harvest-file line, or "" when the line is dropped.
Text intake_record_of(Text working_line) {
  if (text_mid(working_line, 7, 4) == "    ") return working_line;  // a ready record
  if (text_left(working_line, 2) != "R:") return Text();
  for (const char* designator : kForeignDesignators)
    if (text_find(working_line, designator) != 0) return Text();
  working_line = text_upper(working_line);
  if (text_find(working_line, "VESKOR") != 0) return Text();
  normalise_route_line(working_line);
  return working_line;
}

// Copies the lines the intake did not read, as read, to "LOOKUP.TMP" on stable storage.
// A failure on the way leaves none of the copy behind it on its channel.
void keep_unread_lines() {
  open_file("LOOKUP.TMP", mode_output, kLeftOverChannel);
  try {
    while (!at_end(kHarvestChannel)) {
      Text line = read_line(kHarvestChannel);
      refuse_lf_line(line);
      write_line(kLeftOverChannel, line);
    }
    sync_file(kLeftOverChannel);
  } catch (const Failure&) {
    abandon_channel(kLeftOverChannel);
    throw;
  }
  close_file(kLeftOverChannel);
  g_lines_left = true;
}

}  // namespace

uint64_t ordering_key_code(std::string_view record) {
  if (record.size() >= 6) {  // the usual case: four bytes
    const unsigned char* k = reinterpret_cast<const unsigned char*>(record.data()) + 2;
    return (uint64_t{k[0]} << 32 | uint64_t{k[1]} << 24 | uint64_t{k[2]} << 16 |
            uint64_t{k[3]} << 8) |
           4;
  }
  // Missing bytes count as 0, the lowest byte; the length then puts a key before its own
  // extensions, as text order does.
  std::string_view key = text_mid_view(record, 3, 4);
  uint64_t code = 0;
  for (size_t i = 0; i < 4; ++i)
    code = code << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return code << 8 | key.size();
}

void refuse_lf_line(std::string_view line) {
  if (line.find('\n') != std::string_view::npos) fail(kBadFileMode);
}

void take_in_harvest() {
  remove_file_if_present("LOOKUP.TMP");  // its lines are all still in LOOKUP.IN
  open_file("LOOKUP.IN", mode_append, 2);
  close_all();
  g_record_count = 0;
  g_lines_left = false;
  open_file("LOOKUP.IN", mode_input, kHarvestChannel);
  while (!at_end(kHarvestChannel)) {
    Text line = read_line(kHarvestChannel);
    refuse_lf_line(line);
    Text record = intake_record_of(line);
    if (record.empty()) continue;
    g_record_count = g_record_count + 1;
    g_table[g_record_count] = record;
    if (g_record_count > kIntakeTableSize - 1) {
      if (!at_end(kHarvestChannel)) keep_unread_lines();
      break;
    }
  }
  close_all();
}

void order_intake_table() {
  const int m = g_record_count;
  uint64_t key[kIntakeTableSize + 1];
  for (int j = 1; j <= m; ++j) key[j] = ordering_key_code(g_table[j]);
  for (int pass = 1; pass <= m + 2; ++pass)
    for (int j = 2; j <= m; ++j)
      if (key[j] < key[j - 1]) {
        text_swap(g_table[j], g_table[j - 1]);
        std::swap(key[j], key[j - 1]);
      }
}

int intake_record_count() {
  return g_record_count;
}

const Text& intake_record(int slot) {
  if (slot < 1 || slot > g_record_count) return kEmpty;
  return g_table[slot];
}

bool harvest_lines_left() {
  return g_lines_left;
}

void discard_unread_lines() {
  try {
    remove_file_if_present("LOOKUP.TMP");
  } catch (const Failure&) {
    // The run has failed already; the next run's start deletes the copy.
  }
}

void reset_intake() {
  for (Text& slot : g_table) slot.clear();
  g_record_count = 0;
  g_lines_left = false;
}
