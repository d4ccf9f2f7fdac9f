// text_number on arbitrary bytes, and number_text of floats built from them read back.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "failure.h"
#include "number.h"

namespace {

void require(bool ok, const char* what, const std::string& about) {
  if (ok) return;
  std::fprintf(stderr, "property broken: %s [%s]\n", what, about.c_str());
  std::abort();
}

// text_number(t) into *value; the failure number, 0 when none.
int parse(const std::string& t, float* value) {
  try {
    *value = text_number(t);
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The form of a number's text: sign, then "0", a plain form of at most seven significant
// digits without a zero before the point or after the last digit of a fraction, or d.dddddd
// E+nn with at least two exponent digits.
bool shape_ok(const std::string& t, float x) {
  if (t.size() < 2 || t[0] != (x < 0 ? '-' : ' ')) return false;
  std::string body = t.substr(1);
  if (x == 0) return body == "0";
  size_t e = body.find('E');
  std::string mantissa = body.substr(0, e);
  if (mantissa.empty() || mantissa[0] == '0') return false;
  size_t point = mantissa.find('.');
  if (point != std::string::npos) {
    if (mantissa.find('.', point + 1) != std::string::npos) return false;
    if (mantissa.back() == '0' || mantissa.back() == '.') return false;
  }
  std::string digits;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (!is_digit(c)) return false;
    digits += c;
  }
  size_t first = digits.find_first_not_of('0'), last = digits.find_last_not_of('0');
  if (first == std::string::npos || last - first + 1 > 7) return false;
  if (e == std::string::npos) return true;
  if (point != std::string::npos && point != 1) return false;
  if (point == std::string::npos && mantissa.size() != 1) return false;
  std::string exponent = body.substr(e + 1);
  if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return false;
  for (size_t i = 1; i < exponent.size(); ++i)
    if (!is_digit(exponent[i])) return false;
  return true;
}

void check_number_text(float x) {
  if (!std::isfinite(x)) return;
  std::string t = number_text(x);
  require(t.size() <= 14, "number_text at most 14 characters", t);
  require(shape_ok(t, x), "number_text form", t);
  float back = 0;
  require(parse(t, &back) == 0, "number_text reads back", t);
  double magnitude = std::fabs(static_cast<double>(x));
  if (x == std::trunc(x) && magnitude < 1e7) {
    require(back == x, "whole number of up to seven digits reads back exactly", t);
    return;
  }
  // One unit of the seventh significant digit of x.
  int e = static_cast<int>(std::floor(std::log10(magnitude)));
  while (std::pow(10.0, e) > magnitude) --e;
  while (std::pow(10.0, e + 1) <= magnitude) ++e;
  double unit = std::pow(10.0, e - 6);
  require(std::fabs(static_cast<double>(back) - static_cast<double>(x)) <= unit * (1 + 1e-9),
          "number_text reads back within one unit of the seventh digit", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string t(reinterpret_cast<const char*>(data), size);

  float value = 0;
  int failure = parse(t, &value);
  require(failure == 0 || failure == kOverflow, "text_number fails only with Overflow", t);
  if (failure == 0) require(std::isfinite(value), "text_number gives a finite value", t);

  // Blanks, TABs, CRs and LFs never end a number: without any of them it is the same number.
  std::string packed;
  for (char c : t)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
  float packed_value = 0;
  int packed_failure = parse(packed, &packed_value);
  require(packed_failure == failure, "same failure without blanks", t);
  if (failure == 0) require(packed_value == value, "same number without blanks", t);

  if (size >= 4) {
    float x;
    std::memcpy(&x, data, sizeof x);
    check_number_text(x);
    int32_t whole;
    std::memcpy(&whole, data, sizeof whole);
    whole %= 10000000;  // a whole number of at most seven digits
    std::string want = (whole < 0 ? "-" : " ") + std::to_string(whole < 0 ? -whole : whole);
    require(number_text(static_cast<float>(whole)) == want, "whole number text is its digits",
            want);
  }
  if (failure == 0) check_number_text(value);
  return 0;
}
