#include "route_capture.h"

#include <bit>
#include <cstring>

#include "channel.h"
#include "harvest_channels.h"

namespace {

// The key's bytes as they come from bbs_key, without making the text.
std::string_view key_view(std::string_view line) {
  const size_t at = line.find('@');
  return line.substr(at == std::string_view::npos ? 0 : at + 1, 7);
}

// Distinct keys of up to 7 bytes give distinct numbers, none of them 0: the bytes, then the
// length plus one in the low byte (so keys of different lengths never meet, whatever order the
// bytes of a seven-byte key are packed in).
uint64_t key_number(std::string_view key) {
  // The usual key, the seven bytes after "@", in two overlapping loads that share the fourth
  // byte (one load of seven bytes would go through memory and wait there).
  if constexpr (std::endian::native == std::endian::little) {
    if (key.size() == 7) {
      uint32_t low = 0, high = 0;
      std::memcpy(&low, key.data(), 4);
      std::memcpy(&high, key.data() + 3, 4);
      return (uint64_t{low} | uint64_t{high} << 24) << 8 | 8;
    }
  }
  uint64_t n = 0;
  for (char c : key) n = n << 8 | static_cast<unsigned char>(c);
  return n << 8 | (key.size() + 1);
}

}  // namespace

bool harvest_table::key_set::insert(uint64_t key) {
  constexpr size_t kSlots = sizeof slots / sizeof slots[0];
  static_assert(kSlots == 1024, "the probe starts at the top ten bits of the product");
  // The top bits of the key times a large odd number spread keys that differ in any byte.
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 54);
  for (; slots[i]; i = (i + 1) % kSlots)
    if (slots[i] == key) return false;
  if (count + 1 == kSlots) return false;  // one slot stays empty, which ends every search
  slots[i] = key;
  ++count;
  return true;
}

bool is_route_line(std::string_view line) {
  return line.size() >= 3 && line[0] == 'R' && line[1] == ':' && line[2] >= '0' && line[2] <= '9';
}

Text bbs_key(std::string_view line) {
  return Text(key_view(line));
}

bool capture_route_line(harvest_table& table, std::string_view line) {
  if (table.keys.insert(key_number(key_view(line)))) write_line(kHarvestChannel, line);
  return static_cast<int>(table.keys.size()) >= kHarvestTableFull;
}
