// sel_empresa: the list of companies from which the user picks the one to work on.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
struct Estado;
class Platform;

namespace settings {

class sel_empresa : public QDialog {
  Q_OBJECT

 public:
  sel_empresa(Estado& e, Platform& p, QWidget* parent = nullptr);
  ~sel_empresa() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Seleccionar();

  Estado& e_;
  Platform& p_;
  QListWidget* lista_ = nullptr;
  QPushButton* seleccionar_ = nullptr;
  bool abrio_xcontrol_ = false;
};

}  // namespace settings
