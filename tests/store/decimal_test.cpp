// Exact decimals: parsing, rounding of halves, money arithmetic and overflow.
#include "store/decimal.h"

#include <gtest/gtest.h>

#include <limits>

#include "store/error.h"

namespace store {
namespace {

Decimal D(const char* text) {
  std::optional<Decimal> d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

TEST(DecimalTest, ParsesFieldAndTypedText) {
  struct Case {
    const char* text;
    int64_t units;
    int scale;
  } cases[] = {
      {"", 0, 0},
      {"        ", 0, 0},
      {"   1234.56", 123456, 2},
      {"-0.50", -50, 2},
      {"+7", 7, 0},
      {" 42 ", 42, 0},
      {"9999999999999.99", 999999999999999, 2},
      {"12.", 12, 0},
      {".5", 5, 1},
      {"9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
  };
  for (const Case& c : cases) {
    std::optional<Decimal> d = Decimal::Parse(c.text);
    ASSERT_TRUE(d.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(d->units(), c.units) << c.text;
    EXPECT_EQ(d->scale(), c.scale) << c.text;
  }
}

TEST(DecimalTest, RefusesWhatIsNotANumber) {
  for (const char* text : {"***", "1,234.56", "1.2.3", "- 5", "12a", "-", ".", "1 2",
                           "9223372036854775808", "0.1234567890123456789"}) {
    EXPECT_FALSE(Decimal::Parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(DecimalTest, RoundsHalvesAwayFromZero) {
  struct Case {
    const char* in;
    int scale;
    const char* out;
  } cases[] = {
      {"0.005", 2, "0.01"},    {"-0.005", 2, "-0.01"}, {"2.345", 2, "2.35"}, {"2.344", 2, "2.34"},
      {"-2.345", 2, "-2.35"},  {"0.5", 0, "1"},        {"-0.5", 0, "-1"},    {"0.49", 0, "0"},
      {"-0.004", 2, "0.00"},   {"1.5", 3, "1.500"},    {"0", 2, "0.00"},     {"0.05", 1, "0.1"},
      {"99.995", 2, "100.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D(c.in).Rescaled(c.scale).ToString(c.scale), c.out) << c.in;
    EXPECT_EQ(D(c.in).ToString(c.scale), c.out) << c.in;
  }
}

TEST(DecimalTest, WithholdingChainIsExact) {
  // base x rate / 100, then tax x percentage / 100, both stored with two decimals
  Decimal base = D("1000.05");
  Decimal tax =
      Decimal::Divide(Decimal::Multiply(base, Decimal::FromInt(12), 2), Decimal::FromInt(100), 2);
  EXPECT_EQ(tax.ToString(2), "120.01");
  Decimal withheld =
      Decimal::Divide(Decimal::Multiply(tax, Decimal::FromInt(75), 2), Decimal::FromInt(100), 2);
  EXPECT_EQ(withheld.ToString(2), "90.01");

  // The largest N(16,2) amount times a rate: the exact product has scale 4 and about 1e19
  // units, beyond 64 bits; rounded to two decimals it fits again.
  Decimal max_amount = D("9999999999999.99");
  EXPECT_EQ(Decimal::Multiply(max_amount, D("99.99"), 2).ToString(2), "999899999999999.00");
  EXPECT_EQ(Decimal::Divide(Decimal::Multiply(max_amount, D("16.00"), 2), Decimal::FromInt(100), 2)
                .ToString(2),
            "1600000000000.00");
}

TEST(DecimalTest, DivisionRoundsAndRefusesZero) {
  EXPECT_EQ(Decimal::Divide(Decimal::FromInt(2), Decimal::FromInt(3), 2).ToString(2), "0.67");
  EXPECT_EQ(Decimal::Divide(Decimal::FromInt(-2), Decimal::FromInt(3), 2).ToString(2), "-0.67");
  EXPECT_EQ(Decimal::Divide(D("0.01"), Decimal::FromInt(2), 2).ToString(2), "0.01");
  EXPECT_EQ(Decimal::Divide(D("1"), D("0.001"), 0).ToString(0), "1000");
  EXPECT_EQ(Decimal::Divide(D("0.000000000000000001"), D("9223372036854775807"), 18).units(), 0);
  try {
    Decimal::Divide(Decimal::FromInt(1), D("0.00"), 2);
    FAIL() << "division by zero";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
  }
}

TEST(DecimalTest, OverflowThrowsInsteadOfWrapping) {
  Decimal big = Decimal::FromInt(std::numeric_limits<int64_t>::max());
  auto expect_overflow = [](auto f, const char* what) {
    try {
      f();
      ADD_FAILURE() << what << " did not throw";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument) << what;
      EXPECT_NE(e.detail().find("overflow"), std::string::npos) << what << ": " << e.detail();
    }
  };
  expect_overflow([&] { return big + Decimal::FromInt(1); }, "addition");
  expect_overflow([&] { return -big - Decimal::FromInt(2); }, "subtraction");
  expect_overflow([&] { return Decimal::Multiply(big, Decimal::FromInt(2), 0); }, "product");
  expect_overflow([&] { return big.Rescaled(1); }, "rescale");
  // Text gaining decimals: 7 x 10^18 still fits 64 bits, 10 x 10^18 does not.
  EXPECT_EQ(Decimal::FromInt(-7).ToString(18), "-7.000000000000000000");
  expect_overflow([&] { return Decimal::FromInt(10).ToString(18); }, "text of 10 with 18 decimals");
  expect_overflow([&] { return big.ToString(1); }, "text of the largest units with a decimal");
  expect_overflow([&] { return Decimal::Divide(big, D("0.5"), 0); }, "quotient");
  expect_overflow([&] { return -Decimal::FromInt(std::numeric_limits<int64_t>::min()); },
                  "negation");
  EXPECT_FALSE(Decimal::TryDivide(big, D("0.5"), 0).has_value());
}

TEST(DecimalTest, ComparesByValueAcrossScales) {
  EXPECT_EQ(D("1.5"), D("1.50"));
  EXPECT_LT(D("-0.01"), D("0"));
  EXPECT_LT(D("2.345"), D("2.35"));
  EXPECT_GT(D("10"), D("9.999"));
  EXPECT_EQ(D("0.00"), Decimal());
  // Scaling both sides to 18 decimals must not overflow the comparison.
  EXPECT_LT(D("0.000000000000000001"), Decimal::FromInt(std::numeric_limits<int64_t>::max()));
  EXPECT_EQ((D("1.25") + D("0.7")).ToString(2), "1.95");
  EXPECT_EQ((D("1.25") - D("2")).ToString(2), "-0.75");
}

TEST(DecimalTest, FormatsWithoutGrouping) {
  EXPECT_EQ(D("1234567.891").ToString(2), "1234567.89");
  EXPECT_EQ(D("-0.5").ToString(2), "-0.50");
  EXPECT_EQ(D("0.07").ToString(3), "0.070");
  EXPECT_EQ(Decimal::FromInt(std::numeric_limits<int64_t>::min()).ToString(0),
            "-9223372036854775808");
  EXPECT_DOUBLE_EQ(D("120.01").ToDouble(), 120.01);
  EXPECT_EQ(D("0.1").ToDouble(), 0.1);  // the nearest double, as other drivers store it
}

TEST(DecimalTest, RefusesScalesOutsideRange) {
  EXPECT_THROW(Decimal::FromUnits(1, 19), StoreError);
  EXPECT_THROW(Decimal::FromUnits(1, -1), StoreError);
  EXPECT_THROW(D("1").Rescaled(19), StoreError);
}

}  // namespace
}  // namespace store
