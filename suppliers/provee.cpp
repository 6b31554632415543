// The supplier screen: fields, the RIF checks when the RIF is left, GRABAR, ANULAR and BORRAR.
#include "suppliers/provee.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/platform.h"
#include "settings/permiso.h"
#include "startup/estado.h"
#include "store/error.h"
#include "store/system/company_files.h"
#include "suppliers/mayusculas.h"
#include "suppliers/proveedores.h"

namespace suppliers {

namespace {

QLineEdit* Campo(QWidget* parent, const char* nombre, int largo) {
  auto* c = new QLineEdit(parent);
  c->setObjectName(nombre);
  c->setMaxLength(largo);
  return c;
}

QPushButton* Boton(QWidget* parent, const QString& texto, const char* nombre) {
  auto* b = new QPushButton(texto, parent);
  b->setObjectName(nombre);
  b->setAutoDefault(false);
  b->setAccessibleName(texto);
  return b;
}

}  // namespace

provee* provee::abre(Estado& e, Platform& p, QWidget* parent) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("provee") && qobject_cast<provee*>(w)) {
      p.Message(QStringLiteral("Ya está abierto el formulario PROVEE"), QStringLiteral("Aviso"),
                MessageIcon::kExclamation);
      return nullptr;
    }
  }
  auto* pantalla = new provee(e, p, parent);
  pantalla->show();
  pantalla->raise();
  pantalla->activateWindow();
  return pantalla;
}

provee::provee(Estado& e, Platform& p, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint),
      e_(e),
      p_(p) {
  setObjectName("provee");
  setWindowTitle("Proveedor");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* todo = new QVBoxLayout(this);
  auto* titulo = new QLabel("FICHA DEL PROVEEDOR", this);
  titulo->setObjectName("titulo");
  titulo->setAlignment(Qt::AlignCenter);
  QFont f = titulo->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.4);
  titulo->setFont(f);
  todo->addWidget(titulo);

  auto* rejilla = new QGridLayout;
  todo->addLayout(rejilla);
  rif_ = Campo(this, "rif", 10);
  fuerza_mayusculas(rif_, QStringLiteral("([A-Z][0-9]{0,9})?"));
  nombre_ = Campo(this, "nombre", 100);
  contacto_ = Campo(this, "contacto", 50);
  telefonos_ = Campo(this, "telefonos", 50);
  porcentaje_ = Campo(this, "porcentaje", 3);
  porcentaje_->setValidator(new QIntValidator(0, 999, porcentaje_));
  porcentaje_->setAlignment(Qt::AlignRight);
  direccion_ = Campo(this, "direccion", 200);
  for (QLineEdit* c : {nombre_, contacto_, telefonos_, direccion_}) fuerza_mayusculas(c);
  const std::pair<const char*, QLineEdit*> filas[] = {{"RIF:", rif_},
                                                      {"NOMBRE:", nombre_},
                                                      {"CONTACTO:", contacto_},
                                                      {"TELEFONOS:", telefonos_},
                                                      {"PROCENTAJE:", porcentaje_},
                                                      {"DIRECCION:", direccion_}};
  int fila = 0;
  for (const auto& [texto, campo] : filas) {
    auto* etiqueta = new QLabel(texto, this);
    etiqueta->setBuddy(campo);
    campo->setAccessibleName(texto);
    rejilla->addWidget(etiqueta, fila, 0, Qt::AlignRight);
    rejilla->addWidget(campo, fila, 1);
    ++fila;
  }
  // Widths that show a whole RIF and percentage, and most of a name or an address.
  const QFontMetrics fm(rif_->font());
  rif_->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("W999999999")) + 24);
  porcentaje_->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("9999")) + 24);
  nombre_->setMinimumWidth(fm.averageCharWidth() * 60);

  auto* botones = new QHBoxLayout;
  todo->addLayout(botones);
  grabar_ = Boton(this, "GRABAR", "grabar");
  anular_ = Boton(this, "ANULAR", "anular");
  borrar_ = Boton(this, "BORRAR", "borrar");
  botones->addStretch();
  botones->addWidget(grabar_);
  botones->addWidget(anular_);
  botones->addWidget(borrar_);
  botones->addStretch();

  store::WorkArea& area = sesion(e_).Get("provee");
  if (!e_.swnuevopro && area.HasRecord()) {
    registro_ = area.Recno();
    const Ficha ficha = lee_ficha(area);
    rif_->setText(ficha.rif);
    nombre_->setText(ficha.nombre);
    contacto_->setText(ficha.contacto);
    telefonos_->setText(ficha.telefonos);
    porcentaje_->setText(QString::number(ficha.porcentaje));
    direccion_->setText(ficha.direccion);
    rif_aceptado_ = true;  // the record's own RIF
  } else {
    porcentaje_->setText(QStringLiteral("0"));
    borrar_->setEnabled(false);
  }
  grabar_->setEnabled(!rif_->text().trimmed().isEmpty());

  connect(rif_, &QLineEdit::textChanged, this, [this](const QString& texto) {
    rif_aceptado_ = false;
    grabar_->setEnabled(!texto.trimmed().isEmpty());
  });
  connect(grabar_, &QPushButton::clicked, this, &provee::Grabar);
  connect(anular_, &QPushButton::clicked, this, &provee::Anular);
  connect(borrar_, &QPushButton::clicked, this, &provee::Borrar);
  rif_->installEventFilter(this);
  rif_->setFocus();
}

bool provee::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rif_ && event->type() == QEvent::FocusOut && !revisando_ && !cerrando_) {
    // A message box or another window taking the focus is not the user leaving the field.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && !RevisaRif()) {
      QTimer::singleShot(0, rif_, [this] { rif_->setFocus(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool provee::RevisaRif() {
  if (rif_aceptado_) return true;
  revisando_ = true;
  const RevisionRif r = revisa_rif(p_, sesion(e_).Get("provee"), rif_->text(), registro_);
  revisando_ = false;
  rif_aceptado_ = r == RevisionRif::kAceptado;
  return rif_aceptado_;
}

void provee::Grabar() {
  // A click on GRABAR right after a refused RIF must not store it.
  if (!RevisaRif()) {
    rif_->setFocus();
    return;
  }
  Ficha ficha;
  ficha.rif = rif_->text();
  ficha.nombre = nombre_->text();
  ficha.contacto = contacto_->text();
  ficha.telefonos = telefonos_->text();
  ficha.porcentaje = porcentaje_->text().toInt();
  ficha.direccion = direccion_->text();
  try {
    graba_ficha(sesion(e_).Get("provee"), registro_, ficha);
  } catch (const store::StoreError& err) {
    if (err.kind() != store::ErrorKind::kEncoding) throw;
    p_.Message(QStringLiteral("No se puede guardar un caracter de la ficha:\r") +
                   QString::fromStdString(err.detail()),
               QStringLiteral("Aviso"), MessageIcon::kExclamation);
    return;
  }
  cerrando_ = true;
  accept();
}

void provee::Anular() {
  if (p_.Message(QStringLiteral("Desea abandonar los cambios?"), QStringLiteral("AVISO"),
                 MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageResult::kYes) {
    return;
  }
  cerrando_ = true;
  QDialog::reject();
}

void provee::Borrar() {
  if (registro_ == 0 || !permiso(e_, p_)) return;
  if (p_.Message(QStringLiteral("Desea eliminar el registro actual?"), QStringLiteral("AVISO"),
                 MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageResult::kYes) {
    return;
  }
  borra_ficha(sesion(e_).Get("provee"), registro_);
  cerrando_ = true;
  accept();
}

void provee::reject() { Anular(); }

void provee::closeEvent(QCloseEvent* event) {
  if (cerrando_) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  Anular();
}

void provee::done(int result) {
  cerrando_ = true;
  e_.swnuevopro = false;
  QDialog::done(result);
}

}  // namespace suppliers
