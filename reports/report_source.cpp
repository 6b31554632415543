// The in-memory report source and the number wrapper.
#include "reports/report_source.h"

#include <string>

namespace reports {

QVariant Number(std::string_view text) {
  std::optional<store::Decimal> d = store::Decimal::Parse(text);
  return Number(d ? *d : store::Decimal());
}

QVariant Number(store::Decimal value) { return QVariant::fromValue(ReportNumber{value}); }

MemorySource::MemorySource(const QList<QVariantMap>& rows) {
  for (const QVariantMap& row : rows) Append(row);
}

void MemorySource::Append(const QVariantMap& row) {
  QVariantMap lower;
  for (auto it = row.cbegin(); it != row.cend(); ++it) lower.insert(it.key().toLower(), it.value());
  rows_.append(lower);
}

bool MemorySource::First() {
  current_ = 0;
  return !rows_.isEmpty();
}

bool MemorySource::Next() {
  if (current_ < 0 || current_ >= rows_.size()) return false;
  ++current_;
  return current_ < rows_.size();
}

QVariant MemorySource::Field(const QString& name) const {
  if (current_ < 0 || current_ >= rows_.size()) return {};
  return rows_[current_].value(name.toLower());
}

}  // namespace reports
