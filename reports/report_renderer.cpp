// Reading a report's rows and painting its pages: bands, the table with its repeated column
// headers, totals, page breaks and "Página N de M".
#include "reports/report_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <functional>
#include <map>

namespace reports {

namespace {

struct RenderFailure {
  int line;
  QString message;
};

class Resolver : public NameResolver {
 public:
  Resolver(const Row* specials, const Row* row, const Row* variables)
      : specials_(specials), row_(row), variables_(variables) {}

  std::optional<Value> Lookup(const QString& name) const override {
    for (const Row* scope : {specials_, row_, variables_}) {
      if (!scope) continue;
      auto it = scope->constFind(name);
      if (it != scope->constEnd()) return *it;
    }
    return std::nullopt;
  }

 private:
  const Row* specials_;
  const Row* row_;
  const Row* variables_;
};

Value Evaluate(const Expression& e, int line, const NameResolver& names) {
  try {
    return e.Evaluate(names);
  } catch (const EvalError& err) {
    throw RenderFailure{line, err.message};
  }
}

QString Fill(const TextTemplate& t, int line, const NameResolver& names, bool decimal_comma) {
  try {
    return t.Render(names, decimal_comma);
  } catch (const EvalError& err) {
    throw RenderFailure{line, err.message};
  }
}

Qt::Alignment ToQt(Align a) {
  switch (a) {
    case Align::kLeft:
      return Qt::AlignLeft;
    case Align::kCenter:
      return Qt::AlignHCenter;
    case Align::kRight:
      return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

// The rows of each value of a group line's key, in ascending order of the value.
QList<std::pair<Value, QList<int>>> Groups(const TotalLine& t, const QList<Row>& rows,
                                           const Row& specials, const Row& variables) {
  QList<std::pair<Value, QList<int>>> groups;
  for (int i = 0; i < rows.size(); ++i) {
    Resolver names(&specials, &rows[i], &variables);
    Value key = Evaluate(t.key, t.line, names);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return Compare(g.first, key) == 0; });
    if (it == groups.end()) {
      groups.append({key, {i}});
    } else {
      it->second.append(i);
    }
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
  return groups;
}

// Each total line with the rows it sums, the row its label reads (a group's first row, else the
// last row) and the names beside the specials: _count, and a group's _key. A group line comes once
// per value of its key.
void EachTotal(
    const QList<TotalLine>& totals, const QList<Row>& rows, const Row& specials,
    const Row& variables,
    const std::function<void(const TotalLine&, const QList<int>&, const Row*, const Row&)>& line) {
  QList<int> all;
  for (int i = 0; i < rows.size(); ++i) all.append(i);
  for (const TotalLine& t : totals) {
    Row extra = specials;
    if (t.type != TotalLine::Type::kGroup) {
      extra.insert("_count", Value::Num(store::Decimal::FromInt(all.size())));
      line(t, all, rows.isEmpty() ? nullptr : &rows.last(), extra);
      continue;
    }
    for (const auto& [key, keyed] : Groups(t, rows, specials, variables)) {
      extra.insert("_key", key);
      extra.insert("_count", Value::Num(store::Decimal::FromInt(keyed.size())));
      line(t, keyed, &rows[keyed.first()], extra);
    }
  }
}

constexpr double kCellPad = 0.8;  // mm, left and right inside a cell
constexpr double kRowPad = 1.0;   // mm added to a line of text in a table row
// Text up to this much wider than its box is narrowed rather than cut.
constexpr double kNarrowSlack = 1.1;

}  // namespace

// One run over the pages: with a painter it draws, without it only lays out (to count pages).
class Pass {
 public:
  Pass(const PreparedReport& report, QPagedPaintDevice* device, QPainter* painter, int total_pages)
      : r_(report), layout_(report.layout_), device_(device), painter_(painter) {
    QRectF area = device->pageLayout().paintRect(QPageLayout::Millimeter);
    width_ = area.width();
    height_ = area.height();
    sx_ = device->logicalDpiX() / 25.4;
    sy_ = device->logicalDpiY() / 25.4;
    specials_.insert("_pages", Value::Num(store::Decimal::FromInt(total_pages)));
    specials_.insert("_rows", Value::Num(store::Decimal::FromInt(report.rows_.size())));
    specials_.insert("_title", Value::Text(report.Title()));
    double x = 0;
    for (const Column& c : layout_.table.columns) {
      column_x_.append(x);
      x += c.width;
    }
  }

  int Run() {
    page_ = 1;
    BeginPage(true);
    if (!layout_.table.columns.isEmpty()) {
      TableHeader();
      for (int i = 0; i < r_.rows_.size(); ++i) TableRow(i);
      Totals();
    }
    double footer = BandHeight(layout_.report_footer);
    if (y_ + footer > Bottom() && y_ > body_top_) NewPage(false);
    DrawBand(layout_.report_footer, y_, LastRow());
    y_ += footer;
    EndPage();
    return page_;
  }

 private:
  const Row* FirstRow() const { return r_.rows_.isEmpty() ? nullptr : &r_.rows_.first(); }
  const Row* LastRow() const { return r_.rows_.isEmpty() ? nullptr : &r_.rows_.last(); }
  double Bottom() { return height_ - BandHeight(layout_.page_footer); }

  const QFont& Font(const QString& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return it->second;
    FontSpec fuente = layout_.fonts.value(name);
    QFont f(fuente.family);
    f.setPointSizeF(fuente.size);
    f.setBold(fuente.bold);
    f.setItalic(fuente.italic);
    f.setKerning(false);
    return fonts_.emplace(name, f).first->second;
  }
  QFontMetricsF Metrics(const QString& name) { return QFontMetricsF(Font(name), device_); }
  double LineHeight(const QString& font) { return Metrics(font).height() / sy_; }

  double ElementHeight(const Element& e) {
    if (e.type == Element::Type::kText && e.h < 0) return LineHeight(e.font);
    return std::max(0.0, e.h);
  }
  double BandHeight(const Band& band) {
    if (band.height >= 0) return band.height;
    double h = 0;
    for (const Element& e : band.elements) h = std::max(h, e.y + ElementHeight(e));
    return h;
  }

  // Lines of `text` that fit `width` mm, broken at blanks, or inside a word too long for a line.
  QStringList Wrap(const QString& text, const QString& font, double width) {
    QFontMetricsF fm = Metrics(font);
    double limit = width * sx_;
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
      QString current;
      for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
        QString candidate = current.isEmpty() ? word : current + ' ' + word;
        if (fm.horizontalAdvance(candidate) <= limit) {
          current = candidate;
          continue;
        }
        if (!current.isEmpty()) lines.append(current);
        current = word;
        while (fm.horizontalAdvance(current) > limit && current.size() > 1) {
          qsizetype n = current.size() - 1;
          while (n > 1 && fm.horizontalAdvance(current.left(n)) > limit) --n;
          lines.append(current.left(n));
          current = current.mid(n);
        }
      }
      lines.append(current);
    }
    return lines;
  }

  QRectF Px(double x, double y, double w, double h) const {
    return QRectF(x * sx_, y * sy_, w * sx_, h * sy_);
  }

  // One line of text inside x..x+w, cut short with an ellipsis rather than run past the box. A
  // number is never cut (a cut amount reads as another amount), nor is a code such as a document
  // number or a RIF: they are narrowed to fit instead. So is any text only a little too wide: text
  // widths change by some per cent with the device's resolution, and a layout whose texts fit on
  // one printer must not lose letters on another or in the preview.
  void DrawLine(const QString& text, const QString& font, double x, double y, double w, double h,
                Align align) {
    if (!painter_ || text.isEmpty() || w <= 0) return;
    QFontMetricsF fm = Metrics(font);
    painter_->setFont(Font(font));
    const int flags = ToQt(align) | Qt::AlignVCenter | Qt::TextSingleLine;
    const QRectF box = Px(x, y, w, h);
    const double needed = fm.horizontalAdvance(text);
    if (needed > box.width() &&
        (needed <= box.width() * kNarrowSlack || IsNumber(text) || IsCode(text))) {
      const double factor = box.width() / needed;
      painter_->save();
      painter_->translate(box.topLeft());
      painter_->scale(factor, 1.0);
      painter_->drawText(QRectF(0, 0, box.width() / factor, box.height()), flags, text);
      painter_->restore();
      return;
    }
    painter_->drawText(box, flags, fm.elidedText(text, Qt::ElideRight, box.width()));
  }
  static bool IsNumber(const QString& text) {
    bool digit = false;
    for (QChar c : text) {
      if (c.isDigit())
        digit = true;
      else if (c != '.' && c != ',' && c != '-' && c != '+' && c != ' ')
        return false;
    }
    return digit;
  }
  // One word holding a digit: "B-0004567890", "00-B-0004567", "J-30123456-7".
  static bool IsCode(const QString& text) {
    bool digit = false;
    for (QChar c : text) {
      if (c.isSpace()) return false;
      if (c.isDigit()) digit = true;
    }
    return digit;
  }

  // Text in a box of w x h mm: one line, or as many wrapped lines as fit in h.
  void DrawTextBox(const QString& text, const QString& font, double x, double y, double w, double h,
                   Align align, bool wrap) {
    double lh = LineHeight(font);
    if (!wrap) {
      DrawLine(text, font, x, y, w, h, align);
      return;
    }
    QStringList lines = Wrap(text, font, w);
    int fit = std::max(1, static_cast<int>((h + 0.01) / lh));
    for (int i = 0; i < lines.size() && i < fit; ++i) {
      QString line = lines[i];
      if (i == fit - 1 && i + 1 < lines.size()) line += " " + lines[i + 1] + "…";
      DrawLine(line, font, x, y + i * lh, w, lh, align);
    }
  }

  void SetPen(double width_mm) {
    QPen pen(Qt::black);
    pen.setWidthF(std::max(0.05, width_mm) * sx_);
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
  }

  void DrawBand(const Band& band, double top, const Row* row) {
    if (!painter_) {
      // Fill every template all the same, so that a failing one is found before painting.
      Resolver names(&specials_, row, &r_.variables_);
      for (const Element& e : band.elements) {
        if (e.type == Element::Type::kText) Fill(e.text, e.line, names, layout_.decimal_comma);
      }
      return;
    }
    Resolver names(&specials_, row, &r_.variables_);
    for (const Element& e : band.elements) {
      double y = top + e.y;
      switch (e.type) {
        case Element::Type::kText: {
          QString text = Fill(e.text, e.line, names, layout_.decimal_comma);
          double h = ElementHeight(e);
          if (e.border) {
            SetPen(0.2);
            painter_->drawRect(Px(e.x, y, e.w, h));
          }
          double pad = e.border ? kCellPad : 0;
          DrawTextBox(text, e.font, e.x + pad, y, e.w - 2 * pad, h, e.align, e.wrap);
          break;
        }
        case Element::Type::kLine:
          SetPen(e.pen);
          painter_->drawLine(QPointF(e.x * sx_, y * sy_),
                             QPointF((e.x + e.w) * sx_, (y + e.h) * sy_));
          break;
        case Element::Type::kBox:
          SetPen(e.pen);
          painter_->drawRect(Px(e.x, y, e.w, e.h));
          break;
      }
    }
  }

  void BeginPage(bool first) {
    specials_.insert("_page", Value::Num(store::Decimal::FromInt(page_)));
    y_ = 0;
    DrawBand(layout_.page_header, y_, FirstRow());
    y_ += BandHeight(layout_.page_header);
    if (first) {
      DrawBand(layout_.report_header, y_, FirstRow());
      y_ += BandHeight(layout_.report_header);
    }
    body_top_ = y_;
  }

  void EndPage() {
    double h = BandHeight(layout_.page_footer);
    DrawBand(layout_.page_footer, height_ - h, FirstRow());
  }

  void NewPage(bool table_header) {
    EndPage();
    if (painter_) device_->newPage();
    ++page_;
    BeginPage(false);
    if (table_header) TableHeader();
    body_top_ = y_;
  }

  // Starts a new page when `h` mm do not fit, unless nothing but headers is on this page (a
  // block taller than a page is then cut by the footer rather than looping for ever).
  void Reserve(double h) {
    if (y_ + h > Bottom() && y_ > body_top_ + 0.001) NewPage(true);
  }

  void TableHeader() {
    const Table& t = layout_.table;
    int lines = 1;
    for (const Column& c : t.columns) lines = std::max(lines, static_cast<int>(c.title.size()));
    double lh = LineHeight(t.header_font);
    double h = lines * lh + kRowPad;
    Resolver names(&specials_, FirstRow(), &r_.variables_);
    QList<QStringList> titles;
    for (const Column& c : t.columns) {
      QStringList title;
      for (const TextTemplate& part : c.title) {
        title.append(Fill(part, c.line, names, layout_.decimal_comma));
      }
      titles.append(title);
    }
    if (painter_) {
      SetPen(0.2);
      for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        if (t.grid) painter_->drawRect(Px(column_x_[i], y_, c.width, h));
        double top = y_ + (h - c.title.size() * lh) / 2;
        for (int l = 0; l < c.title.size(); ++l) {
          DrawLine(titles[i][l], t.header_font, column_x_[i] + kCellPad / 2, top + l * lh,
                   c.width - kCellPad, lh, Align::kCenter);
        }
      }
      if (!t.grid) {
        double right = column_x_.isEmpty() ? 0 : column_x_.last() + t.columns.last().width;
        painter_->drawLine(QPointF(0, (y_ + h) * sy_), QPointF(right * sx_, (y_ + h) * sy_));
      }
    }
    y_ += h;
  }

  void TableRow(int index) {
    const Table& t = layout_.table;
    const Row& row = r_.rows_[index];
    specials_.insert("_row", Value::Num(store::Decimal::FromInt(index + 1)));
    Resolver names(&specials_, &row, &r_.variables_);
    double lh = LineHeight(t.font);
    double base = t.row_height >= 0 ? t.row_height : lh + kRowPad;
    QList<QStringList> cells;
    double h = base;
    for (const Column& c : t.columns) {
      Value v = Evaluate(c.value, c.line, names);
      QString text = FormatValue(v, c.format, layout_.decimal_comma);
      QStringList lines = c.wrap ? Wrap(text, t.font, c.width - 2 * kCellPad) : QStringList{text};
      h = std::max(h, lines.size() * lh + kRowPad);
      cells.append(lines);
    }
    Reserve(h);
    if (painter_) {
      SetPen(0.15);
      for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        if (t.grid) painter_->drawRect(Px(column_x_[i], y_, c.width, h));
        double top = y_ + (h - cells[i].size() * lh) / 2;
        for (int l = 0; l < cells[i].size(); ++l) {
          DrawLine(cells[i][l], t.font, column_x_[i] + kCellPad, top + l * lh,
                   c.width - 2 * kCellPad, lh, c.align);
        }
      }
    }
    y_ += h;
  }

  store::Decimal ColumnValue(int column, const Row& row, int index) {
    const Column& c = layout_.table.columns[column];
    specials_.insert("_row", Value::Num(store::Decimal::FromInt(index + 1)));
    Resolver names(&specials_, &row, &r_.variables_);
    Value v = Evaluate(c.value, c.line, names);
    if (v.kind() == Value::Kind::kNumber) return v.number();
    if (v.IsBlank()) return store::Decimal();
    throw RenderFailure{
        c.line, QString("la columna \"%1\" no es numérica y no se puede sumar").arg(c.name)};
  }

  void TotalRow(const TotalLine& t, const QList<int>& rows, const Row* first, const Row& extra) {
    const QString& font = layout_.totals_font;
    double h = LineHeight(font) + kRowPad;
    Resolver names(&extra, first, &r_.variables_);
    QString label = Fill(t.label, t.line, names, layout_.decimal_comma);
    QList<QString> sums;
    for (int column : t.columns) {
      store::Decimal sum;
      for (int i : rows) sum += ColumnValue(column, r_.rows_[i], i);
      const Column& c = layout_.table.columns[column];
      sums.append(FormatValue(Value::Num(sum),
                              c.format == Format::kAuto ? Format::kAmount : c.format,
                              layout_.decimal_comma));
    }
    Reserve(h);
    if (painter_) {
      SetPen(0.2);
      const Table& table = layout_.table;
      double label_end = column_x_.last() + table.columns.last().width;
      for (int column : t.columns) label_end = std::min(label_end, column_x_[column]);
      if (t.type == TotalLine::Type::kCaption) {
        DrawLine(label, font, kCellPad, y_, label_end - 2 * kCellPad, h, Align::kLeft);
      } else {
        DrawLine(label, font, kCellPad, y_, label_end - 2 * kCellPad, h, Align::kRight);
      }
      for (int k = 0; k < t.columns.size(); ++k) {
        int column = t.columns[k];
        const Column& c = table.columns[column];
        if (table.grid) painter_->drawRect(Px(column_x_[column], y_, c.width, h));
        DrawLine(sums[k], font, column_x_[column] + kCellPad, y_, c.width - 2 * kCellPad, h,
                 c.align == Align::kLeft ? Align::kRight : c.align);
      }
    }
    y_ += h;
  }

  void Totals() {
    EachTotal(layout_.totals, r_.rows_, specials_, r_.variables_,
              [this](const TotalLine& t, const QList<int>& rows, const Row* label,
                     const Row& extra) { TotalRow(t, rows, label, extra); });
  }

  const PreparedReport& r_;
  const Layout& layout_;
  QPagedPaintDevice* device_;
  QPainter* painter_;
  double width_ = 0, height_ = 0, sx_ = 1, sy_ = 1;
  double y_ = 0, body_top_ = 0;
  int page_ = 1;
  Row specials_;
  QList<double> column_x_;
  std::map<QString, QFont> fonts_;
};

// The table's values without a page: the same names as a printed run on its only page.
class Tabulator {
 public:
  explicit Tabulator(const PreparedReport& report)
      : r_(report), layout_(report.layout_), table_(report.layout_.table) {
    specials_.insert("_page", Value::Num(store::Decimal::FromInt(1)));
    specials_.insert("_pages", Value::Num(store::Decimal::FromInt(1)));
    specials_.insert("_rows", Value::Num(store::Decimal::FromInt(r_.rows_.size())));
    specials_.insert("_title", Value::Text(r_.Title()));
  }

  ReportTable Run() {
    ReportTable out;
    const Row* first = r_.rows_.isEmpty() ? nullptr : &r_.rows_.first();
    for (const Column& c : table_.columns) {
      Resolver names(&specials_, first, &r_.variables_);
      QStringList lines;
      for (const TextTemplate& t : c.title) {
        lines.append(Fill(t, c.line, names, layout_.decimal_comma).trimmed());
      }
      lines.removeAll(QString());
      out.columns.append({lines.join(QLatin1Char(' ')), c.format});
    }
    for (int i = 0; i < r_.rows_.size(); ++i) {
      QList<Value> cells;
      for (const Column& c : table_.columns) cells.append(Cell(c, i));
      out.rows.append(cells);
    }
    EachTotal(layout_.totals, r_.rows_, specials_, r_.variables_,
              [&](const TotalLine& t, const QList<int>& rows, const Row* label, const Row& extra) {
                out.totals.append(Total(t, rows, label, extra));
              });
    return out;
  }

 private:
  Value Cell(const Column& c, int index) {
    specials_.insert("_row", Value::Num(store::Decimal::FromInt(index + 1)));
    Resolver names(&specials_, &r_.rows_[index], &r_.variables_);
    return Evaluate(c.value, c.line, names);
  }

  ReportTable::Total Total(const TotalLine& t, const QList<int>& rows, const Row* first,
                           const Row& extra) {
    ReportTable::Total out;
    out.caption = t.type == TotalLine::Type::kCaption;
    Resolver names(&extra, first, &r_.variables_);
    out.label = Fill(t.label, t.line, names, layout_.decimal_comma);
    for (int column : t.columns) {
      const Column& c = table_.columns[column];
      store::Decimal sum;
      for (int i : rows) {
        Value v = Cell(c, i);
        if (v.kind() == Value::Kind::kNumber) {
          sum += v.number();
        } else if (!v.IsBlank()) {
          throw RenderFailure{
              c.line, QString("la columna \"%1\" no es numérica y no se puede sumar").arg(c.name)};
        }
      }
      out.sums.append({column, sum});
    }
    return out;
  }

  const PreparedReport& r_;
  const Layout& layout_;
  const Table& table_;
  Row specials_;
};

std::optional<ReportTable> PreparedReport::Tabulate(QString* error) const {
  try {
    return Tabulator(*this).Run();
  } catch (const RenderFailure& f) {
    *error = QString("%1, línea %2: %3").arg(layout_.file).arg(f.line).arg(f.message);
    return std::nullopt;
  }
}

std::optional<PreparedReport> PreparedReport::Prepare(const Layout& layout, ReportSource& source,
                                                      const QVariantMap& variables, QString* error,
                                                      const QString& condition) {
  PreparedReport r;
  r.layout_ = layout;
  QSet<QString> names = layout.Names();
  std::optional<Expression> filter;
  QString wanted = condition.trimmed();
  if (!wanted.isEmpty() && wanted.compare(".T.", Qt::CaseInsensitive) != 0) {
    QString why;
    filter = Expression::Parse(wanted, &why);
    if (!filter) {
      *error = QString("%1: condición de registros inválida: %2").arg(layout.file, why);
      return std::nullopt;
    }
    names.unite(filter->names());
  }
  QHash<QString, QVariant> lower;
  for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
    lower.insert(it.key().toLower(), it.value());
  }
  for (const QString& name : names) {
    auto it = lower.constFind(name);
    if (it == lower.constEnd()) continue;
    std::optional<Value> v = Value::FromVariant(*it);
    if (!v) {
      *error = QString("%1: la variable \"%2\" tiene un tipo de dato que el reporte no admite (%3)")
                   .arg(layout.file, name, it->typeName());
      return std::nullopt;
    }
    r.variables_.insert(name, *v);
  }
  for (bool more = source.First(); more; more = source.Next()) {
    Row row;
    for (const QString& name : names) {
      QVariant raw = source.Field(name);
      if (!raw.isValid()) continue;
      std::optional<Value> v = Value::FromVariant(raw);
      if (!v) {
        *error = QString("%1: el campo \"%2\" tiene un tipo de dato que el reporte no admite (%3)")
                     .arg(layout.file, name, raw.typeName());
        return std::nullopt;
      }
      row.insert(name, *v);
    }
    if (filter) {
      try {
        Value keep = filter->Evaluate(Resolver(nullptr, &row, &r.variables_));
        if (keep.kind() != Value::Kind::kBool) {
          throw EvalError{
              QString("no es un valor lógico sino %1").arg(Value::KindName(keep.kind()))};
        }
        if (!keep.boolean()) continue;
      } catch (const EvalError& err) {
        *error =
            QString("%1: condición de registros \"%2\": %3").arg(layout.file, wanted, err.message);
        return std::nullopt;
      }
    }
    r.rows_.append(row);
  }
  if (layout.sort_key) {
    QList<std::pair<Value, Row>> keyed;
    try {
      for (const Row& row : r.rows_) {
        Resolver names_of_row(nullptr, &row, &r.variables_);
        keyed.append({Evaluate(*layout.sort_key, layout.sort_line, names_of_row), row});
      }
    } catch (const RenderFailure& f) {
      *error = QString("%1, línea %2: %3").arg(layout.file).arg(f.line).arg(f.message);
      return std::nullopt;
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
    r.rows_.clear();
    for (const auto& k : keyed) r.rows_.append(k.second);
  }
  return r;
}

QPageLayout PreparedReport::PageLayout() const {
  return QPageLayout(QPageSize(layout_.page_size), layout_.orientation, layout_.margins,
                     QPageLayout::Millimeter);
}

QString PreparedReport::Title() const {
  Resolver names(nullptr, rows_.isEmpty() ? nullptr : &rows_.first(), &variables_);
  try {
    return layout_.title.Render(names, layout_.decimal_comma);
  } catch (const EvalError&) {
    return QString();
  }
}

bool PreparedReport::Render(QPagedPaintDevice* device, QString* error, int* pages,
                            bool paint) const {
  QPageLayout wanted = PageLayout();
  if (!device->setPageLayout(wanted)) {
    device->setPageSize(wanted.pageSize());
    device->setPageOrientation(wanted.orientation());
    device->setPageMargins(wanted.margins(), QPageLayout::Millimeter);
  }
  try {
    int total = Pass(*this, device, nullptr, 0).Run();
    if (pages) *pages = total;
    if (!paint) return true;
    QPainter painter;
    if (!painter.begin(device)) {
      *error = QString("%1: no se pudo comenzar a dibujar el reporte").arg(layout_.file);
      return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    Pass(*this, device, &painter, total).Run();
    painter.end();
  } catch (const RenderFailure& f) {
    *error = QString("%1, línea %2: %3").arg(layout_.file).arg(f.line).arg(f.message);
    return false;
  }
  return true;
}

}  // namespace reports
