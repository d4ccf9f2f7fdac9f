/*
 * Makes raw bytes visible by two routes that share one control-byte test and one hex table: one
 * builds a std::string, the other fills a caller's buffer without allocating. Both must follow the
 * same rules, so a change to one belongs in the other.
 */
#include "shown_bytes.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

bool blank_at_an_end(std::string_view name) {
  return !name.empty() && (name.front() == ' ' || name.back() == ' ');
}

// Appends `piece` when it fits whole, keeping room for a NUL; false when it does not.
bool append_piece(char* out, unsigned long capacity, unsigned long& length,
                  std::string_view piece) {
  // With capacity 8 and length 4, a four-byte group needs 9 and is refused whole, while three
  // bytes would still fit.
  if (length + piece.size() + 1 > capacity) return false;
  for (char c : piece) out[length++] = c;
  return true;
}

}  // namespace

bool is_control_byte(unsigned char b) {
  return b < 32 || (b >= 127 && b < 160);
}

unsigned long append_shown(char* out, unsigned long capacity, unsigned long length,
                           std::string_view t, bool as_name) {
  const bool quoted = as_name && blank_at_an_end(t);
  bool fits = !quoted || append_piece(out, capacity, length, "\"");
  for (size_t i = 0; fits && i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (is_control_byte(b)) {
      const char group[] = {'<', kHex[b >> 4], kHex[b & 15], '>'};
      fits = append_piece(out, capacity, length, std::string_view(group, sizeof group));
    } else {
      fits = append_piece(out, capacity, length, t.substr(i, 1));
    }
  }
  // Text that was cut short gets no closing quotation mark.
  if (fits && quoted) append_piece(out, capacity, length, "\"");
  out[length] = '\0';
  return length;
}

std::string shown(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  // Read as unsigned, because a negative char shifted right would index before the start of kHex.
  for (unsigned char b : t) {
    if (!is_control_byte(b)) {
      r += static_cast<char>(b);
      continue;
    }
    const char group[] = {'<', kHex[b >> 4], kHex[b & 15], '>'};
    r.append(group, sizeof group);
  }
  return r;
}

std::string shown_name(std::string_view name) {
  const std::string inner = shown(name);
  return blank_at_an_end(name) ? "\"" + inner + "\"" : inner;
}
