// Walks a shown screen's Tab chain with real key presses, as a user typing through it does, and
// tells what took the focus on the way.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <QtTest>

namespace tab_chain {

// A widget by its object name; the class name for an unnamed one, so a stray stop shows.
inline QString Nombre(const QWidget* w) {
  if (!w) return QStringLiteral("<none>");
  if (!w->objectName().isEmpty()) return w->objectName();
  return QStringLiteral("<%1>").arg(QString::fromLatin1(w->metaObject()->className()));
}

// Why the focus should never rest on w: hidden, disabled, read-only or outside the window.
inline QString Defecto(const QWidget* w, const QWidget* ventana) {
  if (!w) return QStringLiteral("no focus");
  if (w->window() != ventana) return QStringLiteral("outside the screen");
  if (!w->isVisible()) return QStringLiteral("hidden");
  if (!w->isEnabled()) return QStringLiteral("disabled");
  if (const auto* l = qobject_cast<const QLineEdit*>(w); l && l->isReadOnly()) {
    return QStringLiteral("read-only");
  }
  if (const auto* t = qobject_cast<const QTextEdit*>(w); t && t->isReadOnly()) {
    return QStringLiteral("read-only");
  }
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(w); t && t->isReadOnly()) {
    return QStringLiteral("read-only");
  }
  return {};
}

inline void Pulsa(bool atras) {
  QWidget* w = QApplication::focusWidget();
  if (!w) return;
  if (atras) {
    QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
  } else {
    QTest::keyClick(w, Qt::Key_Tab);
  }
  QCoreApplication::processEvents();
}

// From the widget that has the focus, presses Tab (Shift+Tab with atras) until the focus comes back
// to where it started, and names every widget that took it, the first one included. A stop that
// should not take the focus is named "name!why". Stops at limite presses when the chain never
// closes.
inline QStringList Recorre(QWidget* ventana, bool atras = false, int limite = 60) {
  QCoreApplication::processEvents();
  QWidget* inicio = QApplication::focusWidget();
  QStringList out;
  QWidget* w = inicio;
  for (int i = 0; i < limite; ++i) {
    const QString defecto = Defecto(w, ventana);
    out << (defecto.isEmpty() ? Nombre(w) : Nombre(w) + QLatin1Char('!') + defecto);
    if (!w) break;
    Pulsa(atras);
    w = QApplication::focusWidget();
    if (w == inicio) break;
  }
  return out;
}

// The Tab chain from the focus widget, checked both ways: forward it must be esperada, and
// Shift+Tab from the same start must visit the same widgets in the opposite order.
inline void Comprueba(QWidget* ventana, const QStringList& esperada) {
  QWidget* inicio = QApplication::focusWidget();
  QVERIFY2(inicio, "nothing has the focus");
  const QStringList adelante = Recorre(ventana);
  QVERIFY2(adelante == esperada, qPrintable(QStringLiteral("Tab walks: ") + adelante.join(' ')));
  inicio->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  QStringList atras = Recorre(ventana, true);
  QStringList invertida{esperada.first()};
  for (qsizetype i = esperada.size() - 1; i > 0; --i) invertida << esperada[i];
  QVERIFY2(atras == invertida, qPrintable(QStringLiteral("Shift+Tab walks: ") + atras.join(' ')));
}

}  // namespace tab_chain
