// The values a layout computes with, their conversion from what a source hands over, and the
// printed forms of amounts and dates.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "store/decimal.h"

namespace reports {

class Value {
 public:
  enum class Kind { kEmpty, kText, kNumber, kDate, kBool };

  Value() = default;
  static Value Text(const QString& text);
  static Value Num(store::Decimal number);
  static Value Day(const QDate& date);  // a null date stays a date: the empty date
  static Value Bool(bool b);

  // nullopt for a type that a report does not take (a double, a list...).
  static std::optional<Value> FromVariant(const QVariant& v);

  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }
  store::Decimal number() const { return number_; }
  const QDate& date() const { return date_; }
  bool boolean() const { return bool_; }

  // Empty text, zero, the empty date, false and the empty value.
  bool IsBlank() const;
  static const char* KindName(Kind kind);

 private:
  Kind kind_ = Kind::kEmpty;
  QString text_;
  store::Decimal number_;
  QDate date_;
  bool bool_ = false;
};

// How a value is printed. kAuto: text as is, dates dd/mm/yyyy, numbers with decimals as amounts,
// whole numbers (scale 0) without decimals, logicals "S"/"N".
enum class Format { kAuto, kAmount, kInteger, kDate, kText };

// The picture 999,999,999,999.99: two decimals (halves away from zero), thousands grouped. With
// decimal_comma, "1.234.567,89"; without, "1,234,567.89". Negative amounts lead with '-'.
QString FormatAmount(store::Decimal number, bool decimal_comma);
QString FormatValue(const Value& v, Format format, bool decimal_comma);

// Ordering for sort keys and group keys; values of different kinds order by kind.
int Compare(const Value& a, const Value& b);

}  // namespace reports
