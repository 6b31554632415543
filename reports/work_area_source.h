// The rows of a report read straight from a table as its work area shows them.
#pragma once

#include "reports/report_source.h"

namespace store {
class WorkArea;
}

namespace reports {

// The work area's visible records in its current order and filter. Reading moves the work area:
// callers put it back where they want it afterwards.
class WorkAreaSource : public ReportSource {
 public:
  explicit WorkAreaSource(store::WorkArea& area) : area_(area) {}
  bool First() override;
  bool Next() override;
  QVariant Field(const QString& name) const override;

 private:
  store::WorkArea& area_;
};

// Every field of the work area's current record, as a row of a MemorySource.
QVariantMap FilaActual(const store::WorkArea& area);

}  // namespace reports
