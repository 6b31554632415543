// The calculator's rules without widgets: the expression evaluator, the keys, memories and display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/decimal.h"

namespace support {

// The value of an expression built from the calculator's keys: numbers with '.' as decimal point
// (leading zeros allowed), + - * / with the usual precedence, left to right, and one sign directly
// before a number; blanks are ignored. Empty, malformed or incomplete expressions, a division by
// zero and a value beyond what store::Decimal holds give nullopt.
std::optional<store::Decimal> EvaluateExpression(std::string_view expression);

// The value rounded to two decimals in the shape of the amount picture xpic1
// ("999,999,999,999.99"): thousands grouped, two decimals, a leading '-' when negative, no
// padding. A value wider than the picture's twelve integer digits keeps all its digits, grouped
// the same way, rather than being cut or turned into asterisks.
std::string FormatAmount(store::Decimal value, char decimal_point, char thousands_separator);

enum class CalculatorKey {
  k0,
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  kDoubleZero,
  kPoint,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
  kEquals,
  kClear,
  kBack,
  kMemoryPlus,
  kMemoryMinus,
  kMemoryRecall,
  kMemoryClear,
};

class CalculatorEngine {
 public:
  // Width in which "=" writes its value back into the expression.
  static constexpr int kEqualsWidth = 16;

  CalculatorEngine(char decimal_point, char thousands_separator);

  void Press(CalculatorKey key);

  const std::string& expression() const { return expression_; }
  // The formatted result, as the lower display shows it and "Copiar Total" copies it.
  const std::string& result() const { return result_; }
  // The number the result shows (rounded to two decimals).
  store::Decimal result_value() const { return result_value_; }
  // "MR" is highlighted while either memory holds something.
  bool memory_in_use() const { return !plus_memory_.IsZero() || !minus_memory_.IsZero(); }

 private:
  void Refresh();
  void ShowValue(store::Decimal value);

  char decimal_point_;
  char thousands_separator_;
  std::string expression_;
  std::string result_;
  store::Decimal result_value_;
  store::Decimal plus_memory_;
  store::Decimal minus_memory_;
};

}  // namespace support
