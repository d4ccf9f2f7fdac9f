// text.h: byte strings with 1-based positions, at most 32767 bytes.
//
// A text is a std::string of raw bytes; no character set is translated and every byte value
// can occur. Comparison is std::string's own (unsigned bytes, a shorter prefix first), which is
// the text order both programs rely on. Every primitive that is given a count or position
// outside its range fails with "Illegal function call".
#pragma once

#include <string>
#include <string_view>

using Text = std::string;

// The longest text there can be.
constexpr int kTextLimit = 32767;

// Number of bytes of `t`.
int text_len(const Text& t);

// The first / last `n` characters; all of `t` when n is not less than its length.
Text text_left(const Text& t, int n);
Text text_right(const Text& t, int n);

// Up to `count` bytes of `t` from position `start`; "" when start is past the end.
// A count of 32767 (the default) means "to the end". Fails when start < 1 or count < 0.
//   text_mid("ROUTE", 2, 3) == "OUT"
Text text_mid(const Text& t, int start, int count = kTextLimit);

// Position of the first `p` in `t`, 0 when absent; 0 when t is "", 1 when p is "" and t is not.
int text_find(const Text& t, const Text& p);

// `t` with a-z replaced by A-Z; every other byte unchanged.
Text text_upper(const Text& t);

// `n` blanks; fails when n < 0.
Text text_spaces(int n);

// `a` followed by `b`; fails when the result would be longer than 32767 bytes.
Text text_join(const Text& a, const Text& b);

// Replaces characters of `v` in place from `start` by the first characters of `s`: as many as the
// smallest of `count`, the length of `s` and what `v` holds from start on. The length of `v`
// never changes. Fails when start < 1, start is past the end of v, or count < 0.
void text_overwrite(Text& v, int start, int count, const Text& s);

// Byte `i` (1-based) of `t` as 0 to 255, or 0 when `t` has no character there. Used where a
// character test may look past the end of its text: the missing character reads as code 0.
int text_code_at(const Text& t, int i);

// The characters text_left / text_mid would give, as a view into `t` without a copy (for
// comparisons in long loops). Valid while `t` is unchanged; start must be at least 1.
inline std::string_view text_left_view(std::string_view t, int n) {
  return std::string_view(t.data(), t.size() < static_cast<size_t>(n) ? t.size() : n);
}
inline std::string_view text_mid_view(std::string_view t, int start, int count) {
  if (start < 1 || static_cast<size_t>(start) > t.size()) return std::string_view();
  size_t from = static_cast<size_t>(start) - 1, left = t.size() - from;
  return std::string_view(t.data() + from, left < static_cast<size_t>(count) ? left : count);
}
