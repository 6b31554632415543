// The one date type of the system: a calendar day or the empty date.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

class Date {
 public:
  constexpr Date() = default;  // the empty date

  // Julian day number (1970-01-01 is 2440588); 0 or less gives the empty date.
  static Date FromJulian(int32_t julian_day);
  // nullopt when the day does not exist (30 February, month 13...).
  static std::optional<Date> FromYmd(int year, int month, int day);
  // Eight characters YYYYMMDD. Blank or empty text gives the empty date; anything else that is not
  // a valid day gives nullopt.
  static std::optional<Date> FromDtos(std::string_view text);

  bool empty() const { return julian_ == 0; }
  int32_t julian() const { return julian_; }
  int year() const;
  int month() const;
  int day() const;
  // 1 = Sunday ... 7 = Saturday, as xBase DOW(); 0 for the empty date.
  int DayOfWeek() const;
  // YYYYMMDD, or eight blanks for the empty date.
  std::string Dtos() const;
  // Dtos() into `out`, without a string for it; false, with nothing written, for a year that
  // does not take four digits (AddDays can reach one).
  bool WriteDtos(char* out) const;
  // dd/mm/yyyy, or "  /  /    " for the empty date.
  std::string Dmy() const;
  Date AddDays(int days) const;
  static int DaysInMonth(int year, int month);

  friend constexpr auto operator<=>(Date a, Date b) = default;

 private:
  int32_t julian_ = 0;
};

}  // namespace store
