#include "number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "failure.h"

namespace {

// Digits d1..dn (trailing zeros dropped) and k, the count of digits before the decimal point,
// for the magnitude of a nonzero float rounded to seven significant digits, halves away from 0.
void seven_digits(double magnitude, std::string* digits, int* k) {
  // A float is exact in binary; 120 places print it exactly, so the eighth digit decides.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.119e", magnitude);
  std::string all;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') all += *p;
  int exponent = std::atoi(p + 1);
  std::string kept = all.substr(0, 7);
  if (all.size() > 7 && all[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  *digits = kept;
  *k = exponent + 1;
}

}  // namespace

Text number_text(float x) {
  if (x == 0.0f) return " 0";
  // Whole numbers of up to seven digits (message numbers, counters) are their digits. The scan
  // names every message it tries with one, so they are written out here directly.
  if (std::fabs(x) < 1e7f && x == std::trunc(x)) {
    char text[8];
    char* p = text + sizeof text;
    for (long v = static_cast<long>(std::fabs(x)); v > 0; v /= 10)
      *--p = static_cast<char>('0' + v % 10);
    *--p = x < 0 ? '-' : ' ';
    return Text(p, static_cast<size_t>(text + sizeof text - p));
  }
  Text r = x < 0 ? "-" : " ";
  std::string d;
  int k = 0;
  seven_digits(std::fabs(static_cast<double>(x)), &d, &k);
  int n = static_cast<int>(d.size());
  if (k <= 7 && k - n >= -7 && k - n <= 7) {
    if (k >= n) {
      r += d + std::string(static_cast<size_t>(k - n), '0');
    } else if (k > 0) {
      r += d.substr(0, static_cast<size_t>(k)) + "." + d.substr(static_cast<size_t>(k));
    } else {
      r += "." + std::string(static_cast<size_t>(-k), '0') + d;
    }
    return r;
  }
  r += d.substr(0, 1);
  if (n > 1) r += "." + d.substr(1);
  int e = k - 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  r += buf;
  return r;
}

namespace {

bool skipped_in_number(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a number's text is read: the text and the position of the next byte, with the bytes
// a number may hold anywhere (blanks, tabs, line ends) passed over.
struct number_reader {
  const Text& t;
  size_t i = 0;

  void skip() {
    while (i < t.size() && skipped_in_number(t[i])) ++i;
  }
  bool at(char a, char b) const { return i < t.size() && (t[i] == a || t[i] == b); }
  // Appends a sign, if one is next, to `into`.
  void take_sign(std::string& into) {
    if (at('+', '-')) into += t[i++];
  }
  // Appends the digits from here to `into`, passing over skipped bytes; true when there was one.
  bool take_digits(std::string& into) {
    bool any = false;
    for (skip(); i < t.size() && t[i] >= '0' && t[i] <= '9'; skip()) into += t[i++], any = true;
    return any;
  }
};

}  // namespace

float text_number(const Text& t) {
  // The number is rebuilt without the skipped bytes and converted once, in double precision.
  number_reader r{t};
  std::string clean;
  r.skip();
  r.take_sign(clean);
  bool any_digit = r.take_digits(clean);
  if (r.at('.', '.')) {
    clean += t[r.i++];
    any_digit = r.take_digits(clean) || any_digit;
  }
  if (!any_digit) return 0.0f;
  if (r.at('E', 'e') || r.at('D', 'd')) {
    ++r.i;
    std::string exponent = "e";
    r.skip();
    r.take_sign(exponent);
    if (r.take_digits(exponent)) clean += exponent;
  }
  double value = std::strtod(clean.c_str(), nullptr);
  float stored = static_cast<float>(value);
  if (std::isinf(value) || std::isinf(stored)) fail(kOverflow);
  return stored;
}
