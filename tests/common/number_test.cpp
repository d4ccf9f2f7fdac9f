/*
 * Checks the conversion of single-precision numbers to text and back against tables of exact
 * results. number_text is compared with the expected characters, and text_number with the expected
 * value or failure number. A last test sends whole numbers through both, which holds only within
 * the digits that the text keeps.
 */
#include "number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "failure.h"
#include "station_dir.h"
#include "work_dir.h"

namespace {

// The wanted text includes its first place, which holds a minus sign or, for zero and positive
// numbers, a blank.
struct text_case {
  float x;
  Text want;
};

// The text keeps seven significant digits and stays plain while seven places are enough. So
// 9999999 is plain and 10000000 becomes 1E+07; .1234567 is plain, but 0.01234567 would need eight
// places after the point and becomes 1.234567E-02.
const text_case kNumberTextCases[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {1.0f, " 1"},
    {-1.0f, "-1"},
    {1234.0f, " 1234"},
    {-1234.0f, "-1234"},
    {-5.0f, "-5"},
    {65536.0f, " 65536"},
    {1000000.0f, " 1000000"},
    {9999999.0f, " 9999999"},
    {1234567.0f, " 1234567"},
    {10000000.0f, " 1E+07"},
    {12345670.0f, " 1.234567E+07"},
    {12345678.0f, " 1.234568E+07"},
    {100000000.0f, " 1E+08"},
    {-10000000.0f, "-1E+07"},
    // The eighth digit decides; a remainder of one half rounds away from zero.
    {1234566.5f, " 1234567"},
    {-1234566.5f, "-1234567"},
    {1234567.5f, " 1234568"},
    {10000005.0f, " 1.000001E+07"},
    {16777215.0f, " 1.677722E+07"},
    // Values just below a power of ten round up to it.
    {0.7f, " .7"},       // 0.699999988...
    {1e11f, " 1E+11"},   // 99999997952
    {1e-8f, " 1E-08"},   // 9.99999994e-9
    {1e-5f, " .00001"},  // 9.99999975e-6
    {5e-5f, " .00005"},  // 4.99999987e-5
    {99.999992f, " 99.99999"},
    {999999.9375f, " 999999.9"},
    {0.99999994f, " .9999999"},
    {0.5f, " .5"},
    {-0.5f, "-.5"},
    {0.05f, " .05"},
    {0.1f, " .1"},
    {1.5f, " 1.5"},
    {123456.7f, " 123456.7"},
    {0.015625f, " .015625"},
    {0.000125f, " .000125"},
    {1.25e-5f, " .0000125"},
    {0.1234567f, " .1234567"},  // seven places after the point: still plain
    {1e-7f, " .0000001"},
    {1.5e-7f, " 1.5E-07"},
    {-1.5e-7f, "-1.5E-07"},
    {0.01234567f, " 1.234567E-02"},
    {1e-10f, " 1E-10"},
    {1e38f, " 1E+38"},
    {std::numeric_limits<float>::max(), " 3.402823E+38"},
    {-std::numeric_limits<float>::max(), "-3.402823E+38"},
    {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
};

TEST(NumberText, Forms) {
  // The message gives x in hexadecimal form, since neighbouring floats can look the same in
  // rounded decimals.
  for (const auto& c : kNumberTextCases)
    EXPECT_EQ(number_text(c.x), c.want) << std::hexfloat << c.x;
}

// When failure is not 0, want is not compared.
struct parse_case {
  Text t;
  float want;
  int failure;
};

// Blanks, tabs and line ends are skipped even between digits, and reading stops at the first
// character that cannot continue the number: "5-3" gives 5. Text without a digit gives 0 and no
// failure, and an exponent without digits is ignored. A value too small becomes 0, while one too
// large raises kOverflow; "0E999" is still 0.
const parse_case kTextNumberCases[] = {
    {"", 0, 0},
    {"CA", 0, 0},
    {"-", 0, 0},
    {"+", 0, 0},
    {".", 0, 0},
    {"E5", 0, 0},
    {"  ", 0, 0},
    {"0", 0, 0},
    {"00012", 12, 0},
    {"12 34", 1234, 0},
    {"92 001", 92001, 0},
    {"92001 SAN DIEGO", 92001, 0},
    {"9200A", 9200, 0},
    {"12AB", 12, 0},
    {" \t\r\n12", 12, 0},
    {"1\t2\r3\n4", 1234, 0},
    {"-12", -12, 0},
    {"+12", 12, 0},
    {"- 12", -12, 0},
    {"--1", 0, 0},
    {"5-3", 5, 0},
    {"1,000", 1, 0},
    {"1.5", 1.5f, 0},
    {".5", 0.5f, 0},
    {" . 25", 0.25f, 0},
    {"-.5", -0.5f, 0},
    {"1.2.3", 1.2f, 0},
    {"0.1", 0.1f, 0},
    {"1E3", 1000, 0},
    {"1e3", 1000, 0},
    {"1D3", 1000, 0},
    {"1d3", 1000, 0},
    {"1E+3", 1000, 0},
    {"2.5E2", 250, 0},
    {"1E-3", 0.001f, 0},
    {"1D-3", 0.001f, 0},
    {"1 E 3", 1000, 0},
    {"1E 3", 1000, 0},
    {"1E", 1, 0},
    {"1E+", 1, 0},
    {"1E5X", 100000, 0},
    {"-1.5e1", -15, 0},
    {"16777217", 16777216, 0},  // to the nearest single-precision value
    {"3.4E38", 3.4e38f, 0},
    {"1E-99", 0, 0},
    {"0E999", 0, 0},
    {"9E99", 0, kOverflow},
    {"-9E99", 0, kOverflow},
    {"1D39", 0, kOverflow},
    {"3.5E38", 0, kOverflow},
    {"1" + Text(39, '0'), 0, kOverflow},
};

TEST(TextNumber, Cases) {
  for (const auto& c : kTextNumberCases) {
    // No case wants -1, so a result that was never assigned cannot pass.
    float got = -1;
    EXPECT_EQ(failure_of([&] { got = text_number(c.t); }), c.failure) << visible(c.t);
    if (!c.failure) {
      // The comparison is exact: "0.1" must give the very float that the compiler makes of 0.1f.
      EXPECT_EQ(got, c.want) << visible(c.t);
    }
  }
}

// Every whole number of at most seven digits survives the trip through its text.
TEST(NumberText, WholeNumbersComeBackExactly) {
  // Longer numbers would not come back: 16777215 is written as 1.677722E+07, which stands for
  // 16777220.
  for (float x : {0.0f, 1.0f, -1.0f, 7.0f, 99.0f, 32767.0f, -32768.0f, 65535.0f, 65536.0f,
                  1000000.0f, 4194303.0f, 9999999.0f, -9999999.0f})
    EXPECT_EQ(text_number(number_text(x)), x) << number_text(x);
}

}  // namespace
