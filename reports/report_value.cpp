// Report values: conversion, comparison and printed forms.
#include "reports/report_value.h"

#include "reports/report_source.h"

namespace reports {

Value Value::Text(const QString& text) {
  Value v;
  v.kind_ = Kind::kText;
  v.text_ = text;
  return v;
}

Value Value::Num(store::Decimal number) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.number_ = number;
  return v;
}

Value Value::Day(const QDate& date) {
  Value v;
  v.kind_ = Kind::kDate;
  v.date_ = date;
  return v;
}

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.bool_ = b;
  return v;
}

std::optional<Value> Value::FromVariant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    if (v.metaType().id() == QMetaType::QDate) return Day(QDate());
    if (v.metaType().id() == QMetaType::QString) return Text(QString());
    return Value();
  }
  if (v.metaType() == QMetaType::fromType<ReportNumber>())
    return Num(v.value<ReportNumber>().value);
  switch (v.metaType().id()) {
    case QMetaType::QString: {
      QString s = v.toString();
      qsizetype n = s.size();
      while (n > 0 && s[n - 1].isSpace()) --n;
      s.truncate(n);
      return Text(s);
    }
    case QMetaType::QDate:
      return Day(v.toDate());
    case QMetaType::Bool:
      return Bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
      return Num(store::Decimal::FromInt(v.toLongLong()));
    default:
      return std::nullopt;
  }
}

bool Value::IsBlank() const {
  switch (kind_) {
    case Kind::kEmpty:
      return true;
    case Kind::kText:
      return text_.trimmed().isEmpty();
    case Kind::kNumber:
      return number_.IsZero();
    case Kind::kDate:
      return date_.isNull();
    case Kind::kBool:
      return !bool_;
  }
  return true;
}

const char* Value::KindName(Kind kind) {
  switch (kind) {
    case Kind::kEmpty:
      return "vacío";
    case Kind::kText:
      return "texto";
    case Kind::kNumber:
      return "número";
    case Kind::kDate:
      return "fecha";
    case Kind::kBool:
      return "lógico";
  }
  return "";
}

QString FormatAmount(store::Decimal number, bool decimal_comma) {
  QString plain = QString::fromStdString(number.ToString(2));  // "-1234567.89"
  bool negative = plain.startsWith('-');
  if (negative) plain.remove(0, 1);
  qsizetype dot = plain.indexOf('.');
  QString whole = plain.left(dot);
  QString cents = plain.mid(dot + 1);
  const QChar group = decimal_comma ? '.' : ',';
  QString grouped;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += group;
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + (decimal_comma ? ',' : '.') + cents;
}

QString FormatValue(const Value& v, Format format, bool decimal_comma) {
  switch (v.kind()) {
    case Value::Kind::kEmpty:
      return QString();
    case Value::Kind::kText:
      return v.text();
    case Value::Kind::kDate:
      return v.date().isNull() ? QString() : v.date().toString("dd/MM/yyyy");
    case Value::Kind::kBool:
      return v.boolean() ? "S" : "N";
    case Value::Kind::kNumber:
      break;
  }
  store::Decimal n = v.number();
  if (format == Format::kInteger || (format != Format::kAmount && n.scale() == 0)) {
    return QString::fromStdString(n.ToString(0));
  }
  return FormatAmount(n, decimal_comma);
}

int Compare(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return static_cast<int>(a.kind()) < static_cast<int>(b.kind()) ? -1 : 1;
  switch (a.kind()) {
    case Value::Kind::kEmpty:
      return 0;
    case Value::Kind::kText:
      return a.text() < b.text() ? -1 : (a.text() == b.text() ? 0 : 1);
    case Value::Kind::kNumber: {
      auto c = a.number() <=> b.number();
      return c < 0 ? -1 : (c == 0 ? 0 : 1);
    }
    case Value::Kind::kDate:
      return a.date() < b.date() ? -1 : (a.date() == b.date() ? 0 : 1);
    case Value::Kind::kBool:
      return a.boolean() == b.boolean() ? 0 : (a.boolean() ? 1 : -1);
  }
  return 0;
}

}  // namespace reports
