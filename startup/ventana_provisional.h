// A plain full-screen window titled as the main menu, shown after start-up until the entry
// sequence takes its place; closing it asks the exit question.
#pragma once

#include <QWidget>

struct Estado;
class Platform;

class VentanaProvisional : public QWidget {
 public:
  VentanaProvisional(Estado& e, Platform& p);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Estado& e_;
  Platform& p_;
};
