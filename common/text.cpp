/*
 * Cuts, searches, joins and overwrites byte strings, subtracting one from each 1-based position to
 * get std::string's index. The functions share no state, and text_overwrite alone changes its
 * argument. Negative counts are refused before the cast to size_t, which would turn -1 into a huge
 * count.
 */
#include "text.h"

#include <algorithm>

#include "failure.h"

int text_len(const Text& t) {
  return static_cast<int>(t.size());
}

Text text_left(const Text& t, int n) {
  if (n < 0) fail(kIllegalFunctionCall);
  return t.substr(0, static_cast<size_t>(n));
}

Text text_right(const Text& t, int n) {
  if (n < 0) fail(kIllegalFunctionCall);
  // Leaves early because the subtraction below would wrap around for an n above the length.
  if (static_cast<size_t>(n) >= t.size()) return t;
  return t.substr(t.size() - static_cast<size_t>(n));
}

Text text_mid(const Text& t, int start, int count) {
  if (start < 1 || count < 0) fail(kIllegalFunctionCall);
  if (static_cast<size_t>(start) > t.size()) return Text();
  if (count == kTextLimit) return t.substr(static_cast<size_t>(start) - 1);
  return t.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count));
}

int text_find(const Text& t, const Text& p) {
  // std::string::find would place an empty p in an empty t at index 0, which is position 1.
  if (t.empty()) return 0;
  if (p.empty()) return 1;
  size_t at = t.find(p);
  return at == Text::npos ? 0 : static_cast<int>(at) + 1;
}

Text text_upper(const Text& t) {
  Text r = t;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

Text text_spaces(int n) {
  if (n < 0) fail(kIllegalFunctionCall);
  if (n > kTextLimit) fail(kIllegalFunctionCall);
  return Text(static_cast<size_t>(n), ' ');
}

Text text_join(const Text& a, const Text& b) {
  if (a.size() + b.size() > static_cast<size_t>(kTextLimit)) fail(kIllegalFunctionCall);
  Text r;
  r.reserve(a.size() + b.size());
  r += a;
  r += b;
  return r;
}

void text_overwrite(Text& v, int start, int count, const Text& s) {
  if (start < 1 || count < 0 || static_cast<size_t>(start) > v.size()) fail(kIllegalFunctionCall);
  size_t room = v.size() - (static_cast<size_t>(start) - 1);
  size_t n = std::min({static_cast<size_t>(count), s.size(), room});
  // Takes out and puts in the same n bytes, so the length holds: "XYZ" over "ROUTE" with start 4,
  // count 5 has room for 2 and gives "ROUXY".
  v.replace(static_cast<size_t>(start) - 1, n, s, 0, n);
}

int text_code_at(const Text& t, int i) {
  if (i < 1 || static_cast<size_t>(i) > t.size()) return 0;
  // A plain char may be signed; the cast makes byte 0xE9 read as 233, not -23.
  return static_cast<unsigned char>(t[static_cast<size_t>(i) - 1]);
}
