// A report layout as read from its file: page, fonts, bands, the table and its totals; the parser
// and the lookup of a layout by name (program folder first, then the built-in copy).
#pragma once

#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "reports/report_expression.h"

namespace reports {

enum class Align { kLeft, kCenter, kRight };

struct FontSpec {
  QString family = "DejaVu Sans";
  double size = 8;  // points
  bool bold = false;
  bool italic = false;
};

// Every length is in millimetres; band coordinates start at the band's top left corner, which lies
// on the left margin.
struct Element {
  enum class Type { kText, kLine, kBox } type = Type::kText;
  int line = 0;                        // line of the layout file, for messages
  double x = 0, y = 0, w = 0, h = -1;  // h < 0: one line of the element's font
  QString font = "normal";
  Align align = Align::kLeft;
  bool wrap = false;
  bool border = false;
  double pen = 0.2;
  TextTemplate text;
};

struct Band {
  double height = -1;  // < 0: down to the lowest element
  QList<Element> elements;
};

struct Column {
  int line = 0;
  QString name;
  QList<TextTemplate> title;  // one entry per header line
  double width = 20;
  Align align = Align::kLeft;
  Format format = Format::kAuto;
  Expression value;
  bool wrap = false;
};

struct Table {
  QString font = "normal";
  QString header_font = "normal";
  double row_height = -1;  // < 0: one line of the table's font plus padding
  bool grid = true;
  QList<Column> columns;
};

struct TotalLine {
  enum class Type { kSum, kGroup, kCaption } type = Type::kSum;
  int line = 0;
  TextTemplate label;
  QList<int> columns;  // indexes into Table::columns
  Expression key;      // kGroup only
};

struct Layout {
  QString file;  // as named in messages
  TextTemplate title;
  QPageSize::PageSizeId page_size = QPageSize::Letter;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{10, 10, 10, 10};
  bool decimal_comma = true;
  QMap<QString, FontSpec> fonts;
  std::optional<Expression> sort_key;
  int sort_line = 0;
  Band page_header, report_header, report_footer, page_footer;
  Table table;
  QString totals_font = "normal";
  QList<TotalLine> totals;

  // Every field or variable name the layout reads, in lower case.
  QSet<QString> Names() const;
};

// `file` names the layout in error messages, which read "<file>, línea <n>: <what>".
std::optional<Layout> ParseLayout(const QString& text, const QString& file, QString* error);

// The layout `name` ("reten2"): the file <name>.layout in program_folder when there is one,
// otherwise the copy built into the program. A name with a folder or an extension is read as is.
std::optional<Layout> LoadLayout(const QString& name, const QString& program_folder,
                                 QString* error);
// Where LoadLayout reads `name` from: a file path or a ":/layouts/..." resource; empty if none.
QString LayoutPath(const QString& name, const QString& program_folder);

}  // namespace reports
