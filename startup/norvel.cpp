// Start-up sequence of the program (being built up: for now it only opens the event loop).
#include "startup/norvel.h"

#include <QApplication>

int norvel(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
