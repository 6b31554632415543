// The three roads out of the program for a prepared report: a PDF file, a named printer without
// any dialog, and the preview window from which the user prints through the printer dialog.
#pragma once

#include <QPrintPreviewDialog>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "reports/report_renderer.h"

namespace reports {

// Loads the layout `name` (see LoadLayout) and reads its rows from `source` (those that meet
// `condition`, see PreparedReport::Prepare).
std::optional<PreparedReport> PrepareReport(const QString& name, const QString& program_folder,
                                            ReportSource& source, const QVariantMap& variables,
                                            QString* error, const QString& condition = QString());

// Writes the report as a PDF at `path`. Afterwards a file exists at `path` when, and only when,
// the PDF was made: it is written whole to a temporary file in the same folder and renamed over
// `path` at the end. Fonts are embedded and the text stays extractable.
bool WritePdf(const PreparedReport& report, const QString& path, QString* error);

// Prints on the printer of that name (as QPrinterInfo lists it), with no dialog; returns once the
// job is handed to the print system.
bool PrintOn(const PreparedReport& report, const QString& printer_name, QString* error);

// The preview of a report, in a window of its own; its print button asks for the printer first.
// The report must outlive the window.
class ReportPreview : public QPrintPreviewDialog {
  Q_OBJECT
 public:
  explicit ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);

  // Set when painting the pages failed (shown or printed pages are then incomplete).
  const QString& error() const { return error_; }
  int page_count() const { return pages_; }

 private:
  const PreparedReport& report_;
  QString error_;
  int pages_ = 0;
};

}  // namespace reports
