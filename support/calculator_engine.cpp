// Calculator rules: a recursive-descent evaluator over exact decimals and the key actions.
#include "support/calculator_engine.h"

#include <algorithm>
#include <functional>

#include "store/error.h"

namespace support {

namespace {

using store::Decimal;

constexpr int kMaxScale = Decimal::kMaxScale;
// Intermediate values give up decimals when 64-bit units cannot hold them, but never below the two
// that are shown.
constexpr int kMinScale = 2;

Decimal AtMostScale(Decimal d, int scale) { return d.scale() > scale ? d.Rescaled(scale) : d; }

// Runs `op` at the finest scale (from `first` down) whose result fits 64-bit units: a quotient
// such as 1/3 takes eighteen decimals, and a large product gives up decimals it cannot hold
// rather than failing. nullopt when even kMinScale (or `first`, when lower) overflows.
std::optional<Decimal> AtFinestScale(int first, const std::function<Decimal(int)>& op) {
  for (int scale = first; scale >= std::min(first, kMinScale); --scale) {
    try {
      return op(scale);
    } catch (const store::StoreError&) {
    }
  }
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Decimal> Parse() {
    std::optional<Decimal> v = Sum();
    SkipBlanks();
    if (!v || pos_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  std::optional<Decimal> Sum() {
    std::optional<Decimal> v = Product();
    while (v && (Peek() == '+' || Peek() == '-')) {
      bool minus = text_[pos_++] == '-';
      std::optional<Decimal> rhs = Product();
      if (!rhs) return std::nullopt;
      Decimal a = *v, b = minus ? -*rhs : *rhs;
      v = AtFinestScale(std::max(a.scale(), b.scale()),
                        [&](int scale) { return AtMostScale(a, scale) + AtMostScale(b, scale); });
    }
    return v;
  }

  std::optional<Decimal> Product() {
    std::optional<Decimal> v = Factor();
    while (v && (Peek() == '*' || Peek() == '/')) {
      bool divide = text_[pos_++] == '/';
      std::optional<Decimal> rhs = Factor();
      if (!rhs) return std::nullopt;
      Decimal a = *v, b = *rhs;
      if (divide) {
        if (b.IsZero()) return std::nullopt;
        v = AtFinestScale(kMaxScale, [&](int scale) { return Decimal::Divide(a, b, scale); });
      } else {
        v = AtFinestScale(std::min(kMaxScale, a.scale() + b.scale()),
                          [&](int scale) { return Decimal::Multiply(a, b, scale); });
      }
    }
    return v;
  }

  // [sign] digits [. digits] | [sign] . digits
  std::optional<Decimal> Factor() {
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') negative = text_[pos_++] == '-';
    if (pos_ < text_.size() && text_[pos_] == ' ')
      return std::nullopt;  // a sign sits on its number
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    std::string_view whole = text_.substr(start, pos_ - start);
    std::string_view fraction;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      size_t f = ++pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      fraction = text_.substr(f, pos_ - f);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // Zeros that carry no value must not count against the digits a Decimal holds.
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    std::string digits = std::string(whole.empty() ? "0" : whole) + "." + std::string(fraction);
    if (digits.back() == '.') digits.pop_back();
    std::optional<Decimal> v = Decimal::Parse(digits);
    if (v && negative) v = -*v;
    return v;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<Decimal> EvaluateExpression(std::string_view expression) {
  std::optional<Decimal> v = Parser(expression).Parse();
  try {
    // Every value is shown with two decimals; one that cannot be is as good as none.
    if (v) v->Rescaled(2);
  } catch (const store::StoreError&) {
    return std::nullopt;
  }
  return v;
}

std::string FormatAmount(Decimal value, char decimal_point, char thousands_separator) {
  std::string plain = value.ToString(2);  // "-1234.57"
  bool negative = plain.front() == '-';
  if (negative) plain.erase(0, 1);
  size_t point = plain.size() - 3;
  std::string out;
  for (size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) out.push_back(thousands_separator);
    out.push_back(plain[i]);
  }
  out.push_back(decimal_point);
  out.append(plain, point + 1, 2);
  return negative ? "-" + out : out;
}

CalculatorEngine::CalculatorEngine(char decimal_point, char thousands_separator)
    : decimal_point_(decimal_point), thousands_separator_(thousands_separator) {
  Refresh();
}

void CalculatorEngine::ShowValue(Decimal value) {
  result_value_ = value.Rescaled(2);
  result_ = FormatAmount(result_value_, decimal_point_, thousands_separator_);
}

void CalculatorEngine::Refresh() {
  if (expression_.empty()) {
    ShowValue(Decimal());
  } else if (std::optional<Decimal> v = EvaluateExpression(expression_)) {
    ShowValue(*v);
  }
  // Otherwise (incomplete or not valid) the result keeps what it showed.
}

void CalculatorEngine::Press(CalculatorKey key) {
  using K = CalculatorKey;
  switch (key) {
    case K::k0:
    case K::k1:
    case K::k2:
    case K::k3:
    case K::k4:
    case K::k5:
    case K::k6:
    case K::k7:
    case K::k8:
    case K::k9:
      expression_.push_back(
          static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(K::k0))));
      break;
    case K::kDoubleZero:
      expression_ += "00";
      break;
    case K::kPoint:
      expression_ += '.';
      break;
    case K::kPlus:
      expression_ += '+';
      break;
    case K::kMinus:
      expression_ += '-';
      break;
    case K::kTimes:
      expression_ += '*';
      break;
    case K::kDivide:
      expression_ += '/';
      break;
    case K::kEquals:
      if (std::optional<Decimal> v = EvaluateExpression(expression_)) {
        std::string text = v->ToString(2);
        expression_ =
            std::string(text.size() < kEqualsWidth ? kEqualsWidth - text.size() : 0, ' ') + text;
      } else {
        expression_.clear();
      }
      break;
    case K::kClear:
      expression_.clear();
      result_.clear();
      break;
    case K::kBack:
      if (!expression_.empty()) expression_.pop_back();
      break;
    case K::kMemoryPlus:
    case K::kMemoryMinus: {
      Decimal& memory = key == K::kMemoryPlus ? plus_memory_ : minus_memory_;
      try {
        memory += result_value_;
      } catch (const store::StoreError&) {
        // A memory that would overflow keeps what it holds.
      }
      break;
    }
    case K::kMemoryRecall:
      try {
        ShowValue(plus_memory_ - minus_memory_);
      } catch (const store::StoreError&) {
      }
      return;  // the result shows the memories, not the expression
    case K::kMemoryClear:
      plus_memory_ = Decimal();
      minus_memory_ = Decimal();
      break;
  }
  Refresh();
}

}  // namespace support
