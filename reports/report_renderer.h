// A layout with its rows read from the source, and the one renderer that paints it on any paged
// device: the PDF writer, a printer, the preview.
#pragma once

#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "reports/report_layout.h"
#include "reports/report_source.h"

namespace reports {

using Row = QHash<QString, Value>;  // names in lower case

class PreparedReport {
 public:
  // Reads every row of `source` from First() on, takes the fields the layout names, sorts the
  // rows by the layout's sort key and converts the variables it reads. `variables` are the
  // caller's program-wide variables; names match without regard to case. nullopt with *error
  // (naming the layout file and line where one is at fault) when a value cannot be used.
  // `condition`, when not empty, keeps only the rows for which it holds: an expression over the
  // fields and variables, as in layouts (".T." holds for every row).
  static std::optional<PreparedReport> Prepare(const Layout& layout, ReportSource& source,
                                               const QVariantMap& variables, QString* error,
                                               const QString& condition = QString());

  const Layout& layout() const { return layout_; }
  int row_count() const { return static_cast<int>(rows_.size()); }
  QPageLayout PageLayout() const;
  QString Title() const;  // the layout's title with its variables filled in

  // Sets the device's page layout and paints every page. With paint false it only lays the pages
  // out (nothing is drawn, no page is started): a dry run that finds every failing expression.
  // false with *error ("<file>, línea <n>: <what>") when an expression fails or the device refuses
  // to paint.
  bool Render(QPagedPaintDevice* device, QString* error, int* pages = nullptr,
              bool paint = true) const;

 private:
  friend class Pass;
  PreparedReport() = default;

  Layout layout_;
  QList<Row> rows_;
  Row variables_;
};

}  // namespace reports
