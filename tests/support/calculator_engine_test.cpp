// The calculator's rules: evaluation, the amount format and the key sequences a user types.
#include "support/calculator_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace support {
namespace {

using store::Decimal;
using K = CalculatorKey;

Decimal D(const char* text) { return *Decimal::Parse(text); }

TEST(EvaluateExpression, ValidExpressions) {
  struct Case {
    const char* expression;
    const char* value;  // at 18 decimals where exactness matters, else at 2
  };
  const Case cases[] = {
      {"0", "0.00"},
      {"12", "12.00"},
      {"007", "7.00"},
      {"000000000000000000000000012.5000000000000000000000", "12.50"},
      {".5", "0.50"},
      {"5.", "5.00"},
      {"2+3*4", "14.00"},
      {"2*3+4", "10.00"},
      {"10-4-3", "3.00"},
      {"8/4/2", "1.00"},
      {"2-3", "-1.00"},
      {"-5*2", "-10.00"},
      {"+5", "5.00"},
      {"3*-2", "-6.00"},
      {"3--2", "5.00"},
      {"3/-2", "-1.50"},
      {"            0.33*3", "0.99"},  // what "=" leaves, continued
      {"           -3.00+1", "-2.00"},
      {"1/3*3", "1.00"},
      {"2/3", "0.67"},
      {"100/7*7", "100.00"},
      {"1/3*1000000000000", "333333333333.33"},
      {"999999999999.99*100", "99999999999999.00"},
      {"9999999999999999+0.004", "9999999999999999.00"},
      {"9999999999999999*1.5", "14999999999999998.50"},
  };
  for (const Case& c : cases) {
    std::optional<Decimal> v = EvaluateExpression(c.expression);
    ASSERT_TRUE(v) << c.expression;
    EXPECT_EQ(v->ToString(2), c.value) << c.expression;
  }
  // Decimal, not binary, arithmetic.
  EXPECT_EQ(EvaluateExpression("0.1+0.2")->ToString(18), "0.300000000000000000");
  EXPECT_EQ(EvaluateExpression("1/3")->ToString(18), "0.333333333333333333");
  EXPECT_EQ(EvaluateExpression("1.005*1")->ToString(2), "1.01");  // halves away from zero
}

TEST(EvaluateExpression, ExpressionsThatAreNotValid) {
  const char* cases[] = {
      "",
      " ",
      "+",
      "-",
      "5+",
      "12*",
      "*5",
      "/5",
      "5**2",
      "5*/2",
      "--5",
      "+-5",
      ".",
      "1..2",
      "1.2.3",
      "5/0",
      "5/00",
      "5/0.000",
      "1/(2)",
      "1e5",
      "12a",
      "5/ 0+",
      "9223372036854775807*10",
      "99999999999999999*1000",
      "123456789012345678901",
      "99999999999999999",
  };
  for (const char* c : cases) EXPECT_FALSE(EvaluateExpression(c)) << '"' << c << '"';
}

TEST(FormatAmount, PictureOfTwoDecimalsAndGroups) {
  struct Case {
    const char* value;
    char point, separator;
    const char* shown;
  };
  const Case cases[] = {
      {"0", ',', '.', "0,00"},
      {"7", ',', '.', "7,00"},
      {"100", ',', '.', "100,00"},
      {"1000", ',', '.', "1.000,00"},
      {"1234567.891", ',', '.', "1.234.567,89"},
      {"1234567.895", ',', '.', "1.234.567,90"},
      {"-0.004", ',', '.', "0,00"},
      {"-0.005", ',', '.', "-0,01"},
      {"-1234.5", ',', '.', "-1.234,50"},
      {"999999999999.99", ',', '.', "999.999.999.999,99"},
      // Wider than the picture: every digit kept, grouped the same way.
      {"1234567890123456.78", ',', '.', "1.234.567.890.123.456,78"},
      {"1234.5", '.', ',', "1,234.50"},
      {"999999.999", '.', ',', "1,000,000.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmount(D(c.value), c.point, c.separator), c.shown) << c.value;
  }
}

// Keys written as the captions of the calculator, separated by blanks.
void Type(CalculatorEngine& e, const std::string& keys) {
  static const std::map<std::string, K> kKeys = {
      {"0", K::k0},
      {"1", K::k1},
      {"2", K::k2},
      {"3", K::k3},
      {"4", K::k4},
      {"5", K::k5},
      {"6", K::k6},
      {"7", K::k7},
      {"8", K::k8},
      {"9", K::k9},
      {"00", K::kDoubleZero},
      {".", K::kPoint},
      {"+", K::kPlus},
      {"-", K::kMinus},
      {"*", K::kTimes},
      {"/", K::kDivide},
      {"=", K::kEquals},
      {"C", K::kClear},
      {"B", K::kBack},
      {"M+", K::kMemoryPlus},
      {"M-", K::kMemoryMinus},
      {"MR", K::kMemoryRecall},
      {"MC", K::kMemoryClear},
  };
  std::istringstream in(keys);
  std::string key;
  while (in >> key) e.Press(kKeys.at(key));
}

TEST(CalculatorEngine, KeySequences) {
  struct Case {
    const char* keys;
    const char* expression;
    const char* result;
  };
  const Case cases[] = {
      {"", "", "0,00"},
      {"1 2 +", "12+", "12,00"},
      {"1 2 + 3", "12+3", "15,00"},
      {"1 / 3 =", "            0.33", "0,33"},
      {"1 / 3 = * 3", "            0.33*3", "0,99"},
      {"1 / 3 * 3", "1/3*3", "1,00"},
      {"2 - 5 =", "           -3.00", "-3,00"},
      {"1 2 3 C", "", "0,00"},
      {"1 2 + C", "", "0,00"},
      {"5 / 0", "5/0", "5,00"},
      {"5 / 0 0", "5/00", "5,00"},
      {"5 / 0 =", "", "0,00"},
      {"1 2 + =", "", "0,00"},
      {"=", "", "0,00"},
      {"7 B", "", "0,00"},
      {"7 8 B", "7", "7,00"},
      {"B", "", "0,00"},
      {"1 2 + B", "12", "12,00"},
      {"1 / 3 = B", "            0.3", "0,30"},
      {"00 7 . 5", "007.5", "7,50"},
      {"1 . 2 . 3", "1.2.3", "1,20"},
      {"- - 5", "--5", "0,00"},
      {"1 2 3 4 5 6 7 . 8 9 5", "1234567.895", "1.234.567,90"},
      {"9 9 9 9 9 9 9 9 9 9 9 9 9 * 1 00 0", "9999999999999*1000", "9.999.999.999.999.000,00"},
      {"9 9 9 9 9 9 9 9 9 9 9 9 9 * 1 00 0 =", "9999999999999000.00", "9.999.999.999.999.000,00"},
  };
  for (const Case& c : cases) {
    CalculatorEngine e(',', '.');
    Type(e, c.keys);
    EXPECT_EQ(e.expression(), c.expression) << c.keys;
    EXPECT_EQ(e.result(), c.result) << c.keys;
    EXPECT_EQ(FormatAmount(e.result_value(), ',', '.'), e.result()) << c.keys;
  }
}

TEST(CalculatorEngine, ResultFollowsTheNumberFormat) {
  CalculatorEngine e('.', ',');
  Type(e, "1 2 3 4 . 5");
  EXPECT_EQ(e.result(), "1,234.50");
  Type(e, "=");
  EXPECT_EQ(e.expression(), "         1234.50");
}

TEST(CalculatorEngine, Memories) {
  CalculatorEngine e(',', '.');
  EXPECT_FALSE(e.memory_in_use());
  Type(e, "1 0 M+ M+");
  EXPECT_TRUE(e.memory_in_use());
  Type(e, "MR");
  EXPECT_EQ(e.result(), "20,00");
  EXPECT_EQ(e.expression(), "10");  // MR shows the memories without touching the expression

  Type(e, "C 5 M- MR");
  EXPECT_EQ(e.result(), "15,00");
  EXPECT_TRUE(e.memory_in_use());

  // The next key refreshes the result from the expression again.
  Type(e, "0");
  EXPECT_EQ(e.result(), "50,00");

  Type(e, "MC");
  EXPECT_FALSE(e.memory_in_use());
  Type(e, "MR");
  EXPECT_EQ(e.result(), "0,00");

  // A minus memory alone highlights MR too, and the memories may go below zero.
  CalculatorEngine m(',', '.');
  Type(m, "2 . 5 M- MR");
  EXPECT_TRUE(m.memory_in_use());
  EXPECT_EQ(m.result(), "-2,50");
  // What M+ adds is the shown, rounded value.
  CalculatorEngine r(',', '.');
  Type(r, "1 / 3 M+ M+ M+ MR");
  EXPECT_EQ(r.result(), "0,99");
}

}  // namespace
}  // namespace support
