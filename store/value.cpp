// Construction of field values and their emptiness.
#include "store/value.h"

#include <utility>

namespace store {

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::kChar:
      return "character";
    case ValueType::kNumeric:
      return "numeric";
    case ValueType::kDate:
      return "date";
    case ValueType::kLogical:
      return "logical";
  }
  return "unknown";
}

Value Value::FromText(std::string bytes) {
  Value v;
  v.type = ValueType::kChar;
  v.text = std::move(bytes);
  return v;
}

Value Value::FromNumber(Decimal number) {
  Value v;
  v.type = ValueType::kNumeric;
  v.number = number;
  return v;
}

Value Value::FromDate(Date date) {
  Value v;
  v.type = ValueType::kDate;
  v.date = date;
  return v;
}

Value Value::FromLogical(bool logical) {
  Value v;
  v.type = ValueType::kLogical;
  v.logical = logical;
  return v;
}

bool Value::IsEmpty() const {
  switch (type) {
    case ValueType::kChar:
      return text.find_first_not_of(" \t\r\n") == std::string::npos;
    case ValueType::kNumeric:
      return number.IsZero();
    case ValueType::kDate:
      return date.empty();
    case ValueType::kLogical:
      return !logical;
  }
  return true;
}

}  // namespace store
