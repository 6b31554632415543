// The window shown after start-up until the entry sequence exists.
#include "startup/ventana_provisional.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "startup/estado.h"
#include "startup/salida.h"

VentanaProvisional::VentanaProvisional(Estado& e, Platform& p) : e_(e), p_(p) {
  setObjectName(QStringLiteral("inicio"));
  setWindowTitle(f_titulo(e));
  auto* layout = new QVBoxLayout(this);
  auto* titulo = new QLabel(QString(e.miproyecto).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  titulo->setAlignment(Qt::AlignCenter);
  QFont font = titulo->font();
  font.setPointSize(font.pointSize() * 2);
  font.setBold(true);
  titulo->setFont(font);
  layout->addWidget(titulo);
}

void VentanaProvisional::closeEvent(QCloseEvent* event) {
  if (salida(e_, p_)) {
    event->accept();
  } else {
    event->ignore();
  }
}
