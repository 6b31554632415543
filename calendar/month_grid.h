// The month shown by the date picker: its 42 day cells, week numbers and stepping, without widgets.
#pragma once

#include <array>

#include "store/date.h"

namespace calendar {

inline constexpr int kGridCells = 42;
inline constexpr int kGridRows = 6;
inline constexpr int kGridColumns = 7;

struct YearMonth {
  int year = 0;
  int month = 0;  // 1 to 12
  friend constexpr bool operator==(YearMonth, YearMonth) = default;
};

YearMonth MonthOf(store::Date date);

// The stepping of the arrows. They stop at January of year 1 and December of year 9999, the range
// that store::Date holds, instead of producing a month that does not exist.
YearMonth PreviousMonth(YearMonth ym);
YearMonth NextMonth(YearMonth ym);
YearMonth PreviousYear(YearMonth ym);
YearMonth NextYear(YearMonth ym);

// Column of the first day of the month in a week that begins on Monday: Monday 1 ... Sunday 7.
int FirstColumn(YearMonth ym);

// ISO 8601 week number (weeks begin on Monday; week 1 holds the year's first Thursday). 0 for the
// empty date.
int IsoWeek(store::Date date);

struct MonthGrid {
  YearMonth shown;
  // Cell n (1 to 42, row by row, Monday first) is cells[n - 1]; empty outside the month.
  std::array<store::Date, kGridCells> cells{};
  // Week number of each row, also of a row that holds no day of the month.
  std::array<int, kGridRows> weeks{};

  store::Date Cell(int number) const { return cells[number - 1]; }
};

// Month and year must lie in 1/0001 .. 12/9999.
MonthGrid BuildMonthGrid(YearMonth ym);

}  // namespace calendar
