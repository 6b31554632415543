// recuperar: the restore screen, which copies a backup folder back into the data folder.
#pragma once

#include <QDialog>

class QLineEdit;
struct Estado;
class Platform;

namespace backup {

class progreso_copia;

class recuperar : public QDialog {
  Q_OBJECT

 public:
  recuperar(Estado& e, Platform& p, QWidget* parent = nullptr);

  // The summary of the last finished restore (empty while none finished).
  const QString& resumen() const { return resumen_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuscarOrigen();
  void Iniciar();
  // Reopens the current company (company 1 when the restored data have no such company); after a
  // copy the global tables are first brought to the current layouts, as at a start.
  void Termina(bool copiado = false);

  Estado& e_;
  Platform& p_;
  QLineEdit* origen_texto_ = nullptr;
  QString origen_;  // the folder chosen; typed text does not count
  progreso_copia* progreso_ = nullptr;
  QString resumen_;
};

}  // namespace backup
