// Expressions over fields and variables that layouts print, sort and group by, and the text
// templates that embed them ("RIF: {mi_rif}").
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "reports/report_value.h"

namespace reports {

// Resolves a name (given in lower case) to its value: a field of the current row, a variable, or
// one of the renderer's own names (_page, _pages...). nullopt: no such name.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  virtual std::optional<Value> Lookup(const QString& name) const = 0;
};

// Thrown by Evaluate: a type mismatch or an unknown name. The message is the user's text.
struct EvalError {
  QString message;
};

class Expression {
 public:
  struct Node;

  Expression() = default;
  // nullopt with *error set (Spanish, without file or line) when the text is not an expression.
  static std::optional<Expression> Parse(const QString& text, QString* error);

  bool valid() const { return root_ != nullptr; }
  Value Evaluate(const NameResolver& names) const;
  // Every name the expression reads, in lower case.
  const QSet<QString>& names() const { return names_; }
  const QString& text() const { return text_; }

 private:
  std::shared_ptr<const Node> root_;
  QSet<QString> names_;
  QString text_;
};

class TextTemplate {
 public:
  TextTemplate() = default;
  static std::optional<TextTemplate> Parse(const QString& text, QString* error);
  static Format ParseFormat(const QString& name, bool* ok);

  QString Render(const NameResolver& names, bool decimal_comma) const;
  QSet<QString> names() const;
  bool IsLiteral() const;

 private:
  struct Part {
    QString literal;
    std::optional<Expression> expression;
    Format format = Format::kAuto;
  };
  QList<Part> parts_;
};

}  // namespace reports
