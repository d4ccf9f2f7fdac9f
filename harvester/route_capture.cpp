#include "route_capture.h"

#include "channel.h"
#include "harvest_channels.h"

namespace {

constexpr size_t kSlots = sizeof harvest_table::slots / sizeof harvest_table::slots[0];
static_assert(kSlots == 1024, "a search starts at the top ten bits of a product");

// Distinct keys of up to 7 bytes give distinct numbers, none of them 0: the bytes, then the
// length plus one in the low byte.
uint64_t key_number(std::string_view key) {
  uint64_t n = 0;
  for (char c : key) n = n << 8 | static_cast<unsigned char>(c);
  return n << 8 | (key.size() + 1);
}

// Adds `key` to the set; false when it is there already.
bool insert_key(harvest_table& table, uint64_t key) {
  // The top bits of the key times a large odd number spread keys that differ in any byte. The
  // run ends at 499 keys, so an empty slot always ends the search.
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 54);
  for (; table.slots[i]; i = (i + 1) % kSlots)
    if (table.slots[i] == key) return false;
  table.slots[i] = key;
  ++table.keys;
  return true;
}

}  // namespace

bool is_route_line(std::string_view line) {
  return line.size() >= 3 && line[0] == 'R' && line[1] == ':' && line[2] >= '0' && line[2] <= '9';
}

bool capture_route_line(harvest_table& table, std::string_view line) {
  const size_t at = line.find('@');
  const std::string_view key = line.substr(at == std::string_view::npos ? 0 : at + 1, 7);
  if (insert_key(table, key_number(key))) write_line(kHarvestChannel, line);
  return static_cast<int>(table.keys) >= kHarvestTableFull;
}
