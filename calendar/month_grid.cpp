// Month grid of the date picker: cells from the first day's column, ISO week numbers, stepping.
#include "calendar/month_grid.h"

namespace calendar {

namespace {

constexpr YearMonth kFirstMonth{1, 1};
constexpr YearMonth kLastMonth{9999, 12};

int Index(YearMonth ym) { return ym.year * 12 + (ym.month - 1); }

YearMonth FromIndex(int index) {
  if (index < Index(kFirstMonth)) return kFirstMonth;
  if (index > Index(kLastMonth)) return kLastMonth;
  return {index / 12, index % 12 + 1};
}

int32_t FirstDayJulian(YearMonth ym) {
  return store::Date::FromYmd(ym.year, ym.month, 1)->julian();
}

// Julian day of 1 January of a year; the year after 9999 is reached by the last grid rows of
// December 9999, which lie outside what store::Date builds from a calendar date.
int32_t NewYearJulian(int year) {
  if (year > kLastMonth.year) return store::Date::FromYmd(kLastMonth.year, 12, 31)->julian() + 1;
  return store::Date::FromYmd(year, 1, 1)->julian();
}

// 0 = Monday ... 6 = Sunday.
int MondayBasedWeekday(int32_t julian) { return julian % 7; }

int IsoWeekOfJulian(int32_t julian) {
  int32_t thursday = julian - MondayBasedWeekday(julian) + 3;
  int year = store::Date::FromJulian(thursday).year();
  return (thursday - NewYearJulian(year)) / 7 + 1;
}

}  // namespace

YearMonth MonthOf(store::Date date) { return {date.year(), date.month()}; }

YearMonth PreviousMonth(YearMonth ym) { return FromIndex(Index(ym) - 1); }
YearMonth NextMonth(YearMonth ym) { return FromIndex(Index(ym) + 1); }
YearMonth PreviousYear(YearMonth ym) { return FromIndex(Index(ym) - 12); }
YearMonth NextYear(YearMonth ym) { return FromIndex(Index(ym) + 12); }

int FirstColumn(YearMonth ym) { return MondayBasedWeekday(FirstDayJulian(ym)) + 1; }

int IsoWeek(store::Date date) { return date.empty() ? 0 : IsoWeekOfJulian(date.julian()); }

MonthGrid BuildMonthGrid(YearMonth ym) {
  MonthGrid grid;
  grid.shown = ym;
  int32_t first = FirstDayJulian(ym);
  int column = FirstColumn(ym);
  int days = store::Date::DaysInMonth(ym.year, ym.month);
  for (int d = 1; d <= days; ++d)
    grid.cells[column + d - 2] = store::Date::FromJulian(first + d - 1);
  int32_t first_monday = first - (column - 1);
  for (int row = 0; row < kGridRows; ++row)
    grid.weeks[row] = IsoWeekOfJulian(first_monday + 7 * row);
  return grid;
}

}  // namespace calendar
