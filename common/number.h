// number.h: single-precision numbers and the two conversions to and from text.
#pragma once

#include "text.h"

// The text of a number: "-" or a blank, then up to seven significant digits in plain or
// exponent form.  number_text(65536) == " 65536", number_text(1e7f) == " 1E+07",
// number_text(0.5f) == " .5", number_text(-1) == "-1".
Text number_text(float x);

// The number at the start of `t`: blanks, TABs, LFs and CRs are skipped wherever they stand
// before the number ends; an optional sign, digits, "." and digits, an exponent of E or D. The
// rest of `t` is ignored; a text without digits gives 0. Fails with "Overflow" when the value is
// beyond the single-precision range.  text_number("92 001") == 92001, text_number("9200A") == 9200.
float text_number(const Text& t);
