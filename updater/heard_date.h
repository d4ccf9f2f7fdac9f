// heard_date.h: the dates of the heard file, as days since 1970-01-01 in UTC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A day: 0 is 1970-01-01; days before it are negative.
using heard_day = long;

// The day of a calendar date; the date must be a real one (calendar_date_valid).
heard_day day_of_date(int year, int month, int day);

// True for a date of the Gregorian calendar: month 1 to 12, day 1 to the month's last.
bool calendar_date_valid(int year, int month, int day);

// The length of a date as the heard file writes it.
constexpr size_t kDateTextLength = 10;

// The day as the heard file writes it: "2026-12-30". Years 0 to 9999 only.
std::string date_text(heard_day day);

// date_text into the kDateTextLength bytes at `text`, with no string made.
void put_date_text(heard_day day, char* text);

// The day of a text "YYYY-MM-DD" that is a real date, nothing more and nothing less; none
// otherwise.
std::optional<heard_day> day_of_date_text(std::string_view text);

// The run's own day, in UTC, by the seam's clock (file_system.h): tests set the clock.
heard_day run_day();

// The day a harvest line tells of: a route line's own date, "R:261230/1532Z" gives 2026-12-30
// (years 00 to 69 are 20xx, 70 to 99 19xx). A line without a date that reads as one (a ready
// record, "R:" followed by other than six digits of a real date) and a date after `today` give
// `today`.
heard_day route_line_day(std::string_view line, heard_day today);
