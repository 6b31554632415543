// A field value as the store carries it: text in code-page bytes, exact numbers, dates, logicals.
#pragma once

#include <string>

#include "store/date.h"
#include "store/decimal.h"

namespace store {

enum class ValueType { kChar, kNumeric, kDate, kLogical };

const char* ValueTypeName(ValueType type);

struct Value {
  ValueType type = ValueType::kChar;
  std::string text;  // kChar: bytes in the table's code page
  Decimal number;    // kNumeric
  Date date;         // kDate
  bool logical = false;

  static Value FromText(std::string bytes);
  static Value FromNumber(Decimal number);
  static Value FromDate(Date date);
  static Value FromLogical(bool logical);

  // xBase EMPTY(): blank text (blanks, tabs, CR, LF), zero, the empty date, .F.
  bool IsEmpty() const;
};

}  // namespace store
