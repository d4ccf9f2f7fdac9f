#include "route_capture.h"

#include "channel.h"
#include "harvest_channels.h"

namespace {

constexpr size_t kSlots = sizeof harvest_table::slots / sizeof harvest_table::slots[0];
static_assert(kSlots == 1024, "a search starts at the top ten bits of a product");

// Distinct keys of up to 7 bytes give distinct numbers, none of them 0: the bytes, padded with
// zeros to seven, then the length plus one in the low byte. Seven steps whatever the length, so
// that the compiler unrolls them.
uint64_t key_number(std::string_view key) {
  uint64_t n = 0;
  for (size_t i = 0; i < 7; ++i)
    n = n << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
  return n << 8 | (key.size() + 1);
}

// The slot that holds `key`, or the empty slot where it goes.
size_t slot_of(const harvest_table& table, uint64_t key) {
  // The top bits of the key times a large odd number spread keys that differ in any byte. The
  // run ends at 499 keys, so an empty slot always ends the search.
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 54);
  while (table.slots[i] && table.slots[i] != key) i = (i + 1) % kSlots;
  return i;
}

}  // namespace

bool is_route_line(std::string_view line) {
  return line.size() >= 3 && line[0] == 'R' && line[1] == ':' && line[2] >= '0' && line[2] <= '9';
}

bool capture_route_line(harvest_table& table, std::string_view line) {
  const size_t at = line.find('@');
  const uint64_t key = key_number(line.substr(at == std::string_view::npos ? 0 : at + 1, 7));
  const size_t i = slot_of(table, key);
  // A line holding an LF runs over LF-only line ends up to the next CR and is not captured. Only
  // a new station's line is searched for one: a known station's line is not written either way.
  if (!table.slots[i] && line.find('\n') == std::string_view::npos) {
    table.slots[i] = key;
    ++table.keys;
    write_line(kHarvestChannel, line);
  }
  return static_cast<int>(table.keys) >= kHarvestTableFull;
}
