/*
 * Converts between calendar dates, their text and a count of days, so that the rest of the program
 * can compare dates as plain integers. Text is checked for digits and for a real date before
 * day_of_date does its arithmetic, which checks nothing itself. The two conversions count years
 * from March in 400-year eras of 146097 days and must keep the same constants to stay inverse.
 */
#include "heard_date.h"

#include "file_system.h"

namespace {

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12 here; calendar_date_valid tests it before calling.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The number `digits` give, or -1 when one of them is not a digit.
int number_of_digits(std::string_view digits) {
  // Empty text gives 0, and nothing guards against overflow: callers pass two or four digits.
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

constexpr long long kSecondsPerDay = 86400;

// `n` (0 or more) in its last `width` decimal digits, with leading zeros.
void put_digits(long n, char* out, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n = n / 10;
  }
}

}  // namespace

bool calendar_date_valid(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

heard_day day_of_date(int year, int month, int day) {
  // Days from 1970-01-01, counting years from March so that a leap day ends its year.
  const int y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first: -1 gives era -1, not 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long year_of_era = y - era * 400;
  // March 1 is day 0. For 1970-01-01, y is 1969, era 4, year_of_era 369, day_of_year 306 and
  // day_of_era 135080; 584388 + 135080 - 719468 = 0.
  const long day_of_year = (153L * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void put_date_text(heard_day day, char* text) {
  // The calendar date of a day, the inverse of day_of_date.
  const long z = day + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long day_of_era = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on day 146096, the
  // era's final leap day, which would otherwise give year 400 instead of 399.
  const long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long m = (5 * day_of_year + 2) / 153;
  const long d = day_of_year - (153 * m + 2) / 5 + 1;
  const long month = m < 10 ? m + 3 : m - 9;
  const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  put_digits(year, text, 4);
  text[4] = '-';
  put_digits(month, text + 5, 2);
  text[7] = '-';
  put_digits(d, text + 8, 2);
}

std::string date_text(heard_day day) {
  char text[kDateTextLength];
  put_date_text(day, text);
  // put_date_text writes no terminating NUL, so the length is passed.
  return std::string(text, sizeof text);
}

std::optional<heard_day> day_of_date_text(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const int year = number_of_digits(text.substr(0, 4));
  const int month = number_of_digits(text.substr(5, 2));
  const int day = number_of_digits(text.substr(8, 2));
  if (year < 0 || month < 0 || day < 0 || !calendar_date_valid(year, month, day))
    return std::nullopt;
  return day_of_date(year, month, day);
}

heard_day run_day() {
  const long long seconds = fs.clock();
  // Rounds down before 1970 too: -1 second is day -1, not day 0.
  const long long days =
      seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  return static_cast<heard_day>(days);
}

heard_day route_line_day(std::string_view line, heard_day today) {
  if (line.size() < 8 || line.substr(0, 2) != "R:") return today;
  const int yy = number_of_digits(line.substr(2, 2));
  const int month = number_of_digits(line.substr(4, 2));
  const int day = number_of_digits(line.substr(6, 2));
  if (yy < 0 || month < 0 || day < 0) return today;
  const int year = yy < 70 ? 2000 + yy : 1900 + yy;
  if (!calendar_date_valid(year, month, day)) return today;
  const heard_day heard = day_of_date(year, month, day);
  // A date ahead of the run's day is capped, so yy 69, read as 2069, counts as heard today until
  // that year comes.
  return heard > today ? today : heard;
}
