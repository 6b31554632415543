// respaldar: the backup screen, which copies the data folder into a dated folder.
#pragma once

#include <QDialog>

class QLineEdit;
struct Estado;
class Platform;

namespace backup {

class progreso_copia;

class respaldar : public QDialog {
  Q_OBJECT

 public:
  respaldar(Estado& e, Platform& p, QWidget* parent = nullptr);

  // The summary of the last finished backup (empty while none finished).
  const QString& resumen() const { return resumen_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuscarDestino();
  void Iniciar();
  void Termina();

  Estado& e_;
  Platform& p_;
  QLineEdit* destino_ = nullptr;
  progreso_copia* progreso_ = nullptr;
  QString resumen_;
};

}  // namespace backup
