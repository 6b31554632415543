// The layout file reader: one statement per line, grouped in [sections].
#include "reports/report_layout.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextStream>

// Resources of a static library are linked in only when something asks for them.
static void InitLayoutResources() { Q_INIT_RESOURCE(layouts); }

namespace reports {

namespace {

struct Statement {
  int line = 0;
  QString keyword;
  QMap<QString, QString> attrs;
  QStringList flags;
};

struct LayoutFailure {
  int line;
  QString message;
};

enum class Section {
  kGlobal,
  kPageHeader,
  kReportHeader,
  kTable,
  kTotals,
  kReportFooter,
  kPageFooter
};

[[noreturn]] void Fail(int line, const QString& message) { throw LayoutFailure{line, message}; }

// Words of a line: key=value (value bare or in '...' or "...") or bare flags.
Statement Split(const QString& text, int line) {
  Statement s;
  s.line = line;
  qsizetype i = 0;
  bool first = true;
  while (true) {
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i >= text.size()) break;
    qsizetype start = i;
    while (i < text.size() && !text[i].isSpace() && text[i] != '=') ++i;
    QString key = text.mid(start, i - start).toLower();
    if (i < text.size() && text[i] == '=') {
      ++i;
      QString value;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        QChar quote = text[i];
        qsizetype end = text.indexOf(quote, i + 1);
        if (end < 0) Fail(line, "falta cerrar las comillas");
        value = text.mid(i + 1, end - i - 1);
        i = end + 1;
      } else {
        qsizetype vstart = i;
        while (i < text.size() && !text[i].isSpace()) ++i;
        value = text.mid(vstart, i - vstart);
      }
      if (first) Fail(line, QString("falta la instrucción antes de \"%1=\"").arg(key));
      if (s.attrs.contains(key)) Fail(line, QString("atributo repetido \"%1\"").arg(key));
      s.attrs.insert(key, value);
    } else if (first) {
      s.keyword = key;
    } else {
      s.flags.append(key);
    }
    first = false;
  }
  return s;
}

void Allow(const Statement& s, const QStringList& attrs, const QStringList& flags = {}) {
  for (auto it = s.attrs.cbegin(); it != s.attrs.cend(); ++it) {
    if (!attrs.contains(it.key())) {
      Fail(s.line, QString("atributo desconocido \"%1\" en \"%2\"").arg(it.key(), s.keyword));
    }
  }
  for (const QString& f : s.flags) {
    if (!flags.contains(f)) {
      Fail(s.line, QString("atributo desconocido \"%1\" en \"%2\"").arg(f, s.keyword));
    }
  }
}

QString Required(const Statement& s, const QString& key) {
  if (!s.attrs.contains(key)) {
    Fail(s.line, QString("falta el atributo \"%1\" en \"%2\"").arg(key, s.keyword));
  }
  return s.attrs.value(key);
}

double Length(const Statement& s, const QString& key, double fallback) {
  if (!s.attrs.contains(key)) return fallback;
  bool ok;
  double v = s.attrs.value(key).toDouble(&ok);
  if (!ok || v < 0 || v > 2000) {
    Fail(s.line, QString("valor inválido \"%1\" para \"%2\"").arg(s.attrs.value(key), key));
  }
  return v;
}

Align ParseAlign(const Statement& s) {
  QString a = s.attrs.value("align", "left").toLower();
  if (a == "left") return Align::kLeft;
  if (a == "center") return Align::kCenter;
  if (a == "right") return Align::kRight;
  Fail(s.line, QString("valor inválido \"%1\" para \"align\"").arg(a));
}

bool ParseYesNo(const Statement& s, const QString& key, bool fallback) {
  if (!s.attrs.contains(key)) return fallback;
  QString v = s.attrs.value(key).toLower();
  if (v == "yes" || v == "si" || v == "sí") return true;
  if (v == "no") return false;
  Fail(s.line, QString("valor inválido \"%1\" para \"%2\"").arg(v, key));
}

Expression ParseExpr(const Statement& s, const QString& text) {
  QString error;
  std::optional<Expression> e = Expression::Parse(text, &error);
  if (!e) Fail(s.line, error);
  return *e;
}

TextTemplate ParseTemplate(const Statement& s, const QString& text) {
  QString error;
  std::optional<TextTemplate> t = TextTemplate::Parse(text, &error);
  if (!t) Fail(s.line, error);
  return *t;
}

void CheckFont(const Layout& layout, const Statement& s, const QString& name) {
  if (!layout.fonts.contains(name)) Fail(s.line, QString("fuente desconocida \"%1\"").arg(name));
}

struct SectionName {
  const char* name;
  Section section;
};
constexpr SectionName kSections[] = {
    {"page_header", Section::kPageHeader},
    {"report_header", Section::kReportHeader},
    {"table", Section::kTable},
    {"totals", Section::kTotals},
    {"report_footer", Section::kReportFooter},
    {"page_footer", Section::kPageFooter},
};

class Reader {
 public:
  explicit Reader(Layout* layout) : layout_(layout) { layout_->fonts.insert("normal", FontSpec{}); }

  void Line(const QString& raw, int number) {
    QString text = raw.trimmed();
    if (text.isEmpty() || text.startsWith('#')) return;
    if (text.startsWith('[')) {
      if (!text.endsWith(']')) Fail(number, "falta \"]\" al final de la sección");
      Statement s = Split(text.mid(1, text.size() - 2), number);
      OpenSection(s);
      return;
    }
    Statement s = Split(text, number);
    switch (section_) {
      case Section::kGlobal:
        Global(s);
        break;
      case Section::kPageHeader:
        BandStatement(s, &layout_->page_header);
        break;
      case Section::kReportHeader:
        BandStatement(s, &layout_->report_header);
        break;
      case Section::kReportFooter:
        BandStatement(s, &layout_->report_footer);
        break;
      case Section::kPageFooter:
        BandStatement(s, &layout_->page_footer);
        break;
      case Section::kTable:
        ColumnStatement(s);
        break;
      case Section::kTotals:
        TotalStatement(s);
        break;
    }
  }

 private:
  void OpenSection(const Statement& s) {
    const SectionName* found = nullptr;
    for (const SectionName& n : kSections) {
      if (s.keyword == QLatin1String(n.name)) found = &n;
    }
    if (!found) Fail(s.line, QString("sección desconocida \"%1\"").arg(s.keyword));
    if (seen_.contains(s.keyword)) Fail(s.line, QString("sección repetida \"%1\"").arg(s.keyword));
    seen_.insert(s.keyword);
    section_ = found->section;
    switch (section_) {
      case Section::kTable: {
        Allow(s, {"font", "header_font", "row_height", "grid"});
        Table& t = layout_->table;
        t.font = s.attrs.value("font", "normal").toLower();
        t.header_font = s.attrs.value("header_font", t.font).toLower();
        CheckFont(*layout_, s, t.font);
        CheckFont(*layout_, s, t.header_font);
        t.row_height = Length(s, "row_height", -1);
        t.grid = ParseYesNo(s, "grid", true);
        break;
      }
      case Section::kTotals:
        Allow(s, {"font"});
        layout_->totals_font = s.attrs.value("font", layout_->table.font).toLower();
        CheckFont(*layout_, s, layout_->totals_font);
        break;
      default: {
        Allow(s, {"height"});
        Band* band = section_ == Section::kPageHeader     ? &layout_->page_header
                     : section_ == Section::kReportHeader ? &layout_->report_header
                     : section_ == Section::kReportFooter ? &layout_->report_footer
                                                          : &layout_->page_footer;
        band->height = Length(s, "height", -1);
        break;
      }
    }
  }

  void Global(const Statement& s) {
    if (s.keyword == "report") {
      Allow(s, {"title", "numbers"});
      layout_->title = ParseTemplate(s, s.attrs.value("title"));
      QString numbers = s.attrs.value("numbers", "comma").toLower();
      if (numbers != "comma" && numbers != "point") {
        Fail(s.line, QString("valor inválido \"%1\" para \"numbers\"").arg(numbers));
      }
      layout_->decimal_comma = numbers == "comma";
    } else if (s.keyword == "page") {
      Allow(s, {"size", "orientation", "margins"});
      QString size = s.attrs.value("size", "letter").toLower();
      if (size == "letter" || size == "carta") {
        layout_->page_size = QPageSize::Letter;
      } else if (size == "legal" || size == "oficio") {
        layout_->page_size = QPageSize::Legal;
      } else if (size == "a4") {
        layout_->page_size = QPageSize::A4;
      } else {
        Fail(s.line, QString("valor inválido \"%1\" para \"size\"").arg(size));
      }
      QString o = s.attrs.value("orientation", "portrait").toLower();
      if (o != "portrait" && o != "landscape") {
        Fail(s.line, QString("valor inválido \"%1\" para \"orientation\"").arg(o));
      }
      layout_->orientation = o == "portrait" ? QPageLayout::Portrait : QPageLayout::Landscape;
      if (s.attrs.contains("margins")) {
        const QStringList parts = s.attrs.value("margins").split(',');
        QList<double> m;
        bool valid = parts.size() == 1 || parts.size() == 4;
        for (const QString& p : parts) {
          bool ok;
          double v = p.trimmed().toDouble(&ok);
          if (!ok || v < 0 || v > 100) valid = false;
          m.append(v);
        }
        if (!valid) {
          Fail(s.line,
               QString("valor inválido \"%1\" para \"margins\"").arg(s.attrs.value("margins")));
        }
        layout_->margins = parts.size() == 1 ? QMarginsF(m[0], m[0], m[0], m[0])
                                             : QMarginsF(m[0], m[1], m[2], m[3]);
      }
    } else if (s.keyword == "font") {
      Allow(s, {"name", "family", "size"}, {"bold", "italic"});
      FontSpec f;
      f.family = s.attrs.value("family", f.family);
      f.size = Length(s, "size", f.size);
      if (f.size < 4 || f.size > 72) {
        Fail(s.line, QString("valor inválido \"%1\" para \"size\"").arg(s.attrs.value("size")));
      }
      f.bold = s.flags.contains("bold");
      f.italic = s.flags.contains("italic");
      layout_->fonts.insert(Required(s, "name").toLower(), f);
    } else if (s.keyword == "sort") {
      Allow(s, {"key"});
      layout_->sort_key = ParseExpr(s, Required(s, "key"));
      layout_->sort_line = s.line;
    } else {
      Unknown(s);
    }
  }

  void BandStatement(const Statement& s, Band* band) {
    Element e;
    e.line = s.line;
    if (s.keyword == "text") {
      Allow(s, {"x", "y", "w", "h", "font", "align", "text"}, {"wrap", "border"});
      e.type = Element::Type::kText;
      e.w = Length(s, "w", 0);
      if (e.w <= 0) Required(s, "w");
      e.h = Length(s, "h", -1);
      e.font = s.attrs.value("font", "normal").toLower();
      CheckFont(*layout_, s, e.font);
      e.align = ParseAlign(s);
      e.wrap = s.flags.contains("wrap");
      e.border = s.flags.contains("border");
      e.text = ParseTemplate(s, Required(s, "text"));
    } else if (s.keyword == "line") {
      Allow(s, {"x", "y", "w", "h", "width"});
      e.type = Element::Type::kLine;
      e.w = Length(s, "w", 0);
      e.h = Length(s, "h", 0);
      e.pen = Length(s, "width", 0.2);
    } else if (s.keyword == "box") {
      Allow(s, {"x", "y", "w", "h", "width"});
      e.type = Element::Type::kBox;
      e.w = Length(s, "w", 0);
      e.h = Length(s, "h", 0);
      Required(s, "w");
      Required(s, "h");
      e.pen = Length(s, "width", 0.2);
    } else {
      Unknown(s);
    }
    e.x = Length(s, "x", 0);
    e.y = Length(s, "y", 0);
    band->elements.append(e);
  }

  void ColumnStatement(const Statement& s) {
    if (s.keyword != "column") Unknown(s);
    Allow(s, {"name", "title", "w", "align", "format", "value"}, {"wrap"});
    Column c;
    c.line = s.line;
    c.value = ParseExpr(s, Required(s, "value"));
    c.name = s.attrs.value("name", s.attrs.value("value").trimmed()).toLower();
    for (const QString& part : s.attrs.value("title").split('|')) {
      c.title.append(ParseTemplate(s, part.trimmed()));
    }
    c.width = Length(s, "w", 0);
    if (c.width <= 0) Required(s, "w");
    c.align = ParseAlign(s);
    bool ok;
    c.format = TextTemplate::ParseFormat(s.attrs.value("format"), &ok);
    if (!ok)
      Fail(s.line, QString("valor inválido \"%1\" para \"format\"").arg(s.attrs.value("format")));
    c.wrap = s.flags.contains("wrap");
    for (const Column& other : layout_->table.columns) {
      if (other.name == c.name) Fail(s.line, QString("columna repetida \"%1\"").arg(c.name));
    }
    layout_->table.columns.append(c);
  }

  void TotalStatement(const Statement& s) {
    TotalLine t;
    t.line = s.line;
    if (s.keyword == "sum") {
      Allow(s, {"label", "columns"});
      t.type = TotalLine::Type::kSum;
    } else if (s.keyword == "group") {
      Allow(s, {"key", "label", "columns"});
      t.type = TotalLine::Type::kGroup;
      t.key = ParseExpr(s, Required(s, "key"));
    } else if (s.keyword == "caption") {
      Allow(s, {"label"});
      t.type = TotalLine::Type::kCaption;
      t.label = ParseTemplate(s, Required(s, "label"));
      layout_->totals.append(t);
      return;
    } else {
      Unknown(s);
    }
    t.label = ParseTemplate(s, s.attrs.value("label"));
    for (const QString& raw : Required(s, "columns").split(',', Qt::SkipEmptyParts)) {
      QString name = raw.trimmed().toLower();
      int index = -1;
      for (int i = 0; i < layout_->table.columns.size(); ++i) {
        if (layout_->table.columns[i].name == name) index = i;
      }
      if (index < 0)
        Fail(s.line, QString("columna desconocida \"%1\" en \"%2\"").arg(name, s.keyword));
      t.columns.append(index);
    }
    layout_->totals.append(t);
  }

  [[noreturn]] void Unknown(const Statement& s) {
    static const char* kNames[] = {"[global]", "[page_header]",   "[report_header]", "[table]",
                                   "[totals]", "[report_footer]", "[page_footer]"};
    if (s.keyword.isEmpty()) Fail(s.line, "línea sin instrucción");
    QStringList known = {"report", "page",   "font", "sort",  "text",   "line",
                         "box",    "column", "sum",  "group", "caption"};
    if (!known.contains(s.keyword)) {
      Fail(s.line, QString("instrucción desconocida \"%1\"").arg(s.keyword));
    }
    QString where = section_ == Section::kGlobal
                        ? QString("antes de las secciones")
                        : QString("en la sección %1").arg(kNames[static_cast<int>(section_)]);
    Fail(s.line, QString("\"%1\" no va %2").arg(s.keyword, where));
  }

  Layout* layout_;
  Section section_ = Section::kGlobal;
  QSet<QString> seen_;
};

void AddBandNames(const Band& band, QSet<QString>* names) {
  for (const Element& e : band.elements) names->unite(e.text.names());
}

}  // namespace

QSet<QString> Layout::Names() const {
  QSet<QString> names = title.names();
  if (sort_key) names.unite(sort_key->names());
  AddBandNames(page_header, &names);
  AddBandNames(report_header, &names);
  AddBandNames(report_footer, &names);
  AddBandNames(page_footer, &names);
  for (const Column& c : table.columns) {
    names.unite(c.value.names());
    for (const TextTemplate& t : c.title) names.unite(t.names());
  }
  for (const TotalLine& t : totals) {
    names.unite(t.label.names());
    names.unite(t.key.names());
  }
  return names;
}

std::optional<Layout> ParseLayout(const QString& text, const QString& file, QString* error) {
  Layout layout;
  layout.file = file;
  Reader reader(&layout);
  QStringList lines = text.split('\n');
  try {
    for (int i = 0; i < lines.size(); ++i) reader.Line(lines[i], i + 1);
  } catch (const LayoutFailure& f) {
    *error = QString("%1, línea %2: %3").arg(file).arg(f.line).arg(f.message);
    return std::nullopt;
  }
  return layout;
}

QString LayoutPath(const QString& name, const QString& program_folder) {
  QFileInfo as_given(name);
  if (name.contains('/') || !as_given.suffix().isEmpty()) {
    return as_given.isAbsolute() || program_folder.isEmpty()
               ? name
               : QFileInfo(program_folder + "/" + name).filePath();
  }
  QString file = name + ".layout";
  if (!program_folder.isEmpty() && QFileInfo(program_folder + "/" + file).isFile()) {
    return QFileInfo(program_folder + "/" + file).filePath();
  }
  InitLayoutResources();
  QString builtin = ":/layouts/" + file;
  return QFileInfo(builtin).exists() ? builtin : QString();
}

std::optional<Layout> LoadLayout(const QString& name, const QString& program_folder,
                                 QString* error) {
  QString path = LayoutPath(name, program_folder);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    *error = QString("No se encuentra el formato de reporte \"%1\"").arg(name);
    return std::nullopt;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QString("No se puede leer el formato de reporte %1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  QString text = QString::fromUtf8(f.readAll());
  return ParseLayout(text, path, error);
}

}  // namespace reports
