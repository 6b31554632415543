// The rows a report runs over: the abstract source, the number type it hands over, and an
// in-memory source.
#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <string_view>

#include "store/decimal.h"

namespace reports {

// A decimal number handed to a report: amounts, rates and percentages. Money never travels as a
// double; a QVariant holding a double is refused by the renderer.
struct ReportNumber {
  store::Decimal value;
};

// The number in `text` ("1234.50", "-3", " 12.00 "); blank text is zero. Text that is not a
// number gives zero too: callers hand over what the store wrote, which is always a number.
QVariant Number(std::string_view text);
QVariant Number(store::Decimal value);

// The current table as the caller leaves it: its filter, order and position. The renderer reads
// it once from First() to the end, and takes from each row the fields its layout names.
//
// Field values:
//   text           QString (trailing blanks are dropped by the renderer)
//   date           QDate; a null QDate is the empty date, printed blank
//   number         ReportNumber (Number(...)); int or qint64 for whole numbers such as a line
//   logical        bool
//   no such field  an invalid QVariant: the name is then looked up among the variables
class ReportSource {
 public:
  virtual ~ReportSource() = default;
  virtual bool First() = 0;  // false when there is no row
  virtual bool Next() = 0;   // false past the last row
  virtual QVariant Field(const QString& name) const = 0;
};

// Rows the caller built itself. Field names are matched without regard to case.
class MemorySource : public ReportSource {
 public:
  MemorySource() = default;
  explicit MemorySource(const QList<QVariantMap>& rows);

  void Append(const QVariantMap& row);
  int size() const { return static_cast<int>(rows_.size()); }

  bool First() override;
  bool Next() override;
  QVariant Field(const QString& name) const override;

 private:
  QList<QVariantMap> rows_;  // keys in lower case
  int current_ = -1;
};

}  // namespace reports

Q_DECLARE_METATYPE(reports::ReportNumber)
