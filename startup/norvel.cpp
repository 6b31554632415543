// Start-up sequence of the program, then the event loop until salida ends the process.
#include "startup/norvel.h"

#include <QDir>

#include "platform/qt_platform.h"
#include "startup/aplicacion.h"
#include "startup/errores.h"
#include "startup/estado.h"
#include "startup/salida.h"
#include "startup/ventana_provisional.h"

void arranque(Estado& e, Platform& p, const QString& carpeta) {
  ubica_carpetas(e, carpeta);
  cierra_todo(e);
  Inicio(e, p);
  e.swmulti = true;
  e.mi_actualizado = QStringLiteral("21.05.2019 - 05:13 p.m.");
  e.mi_version = QStringLiteral("1.14.12 21-May-19");
  e.miproyecto = QStringLiteral("RETENCIONES AL I.V.A.\rLIBRO DE COMPRAS");
}

int norvel(int argc, char** argv) {
  Aplicacion app(argc, argv);
  // No window of its own keeps the program alive: it ends only through salida.
  app.setQuitOnLastWindowClosed(false);
  QtPlatform plataforma;
  Estado e;
  app.conecta(&e, &plataforma);
  try {
    arranque(e, plataforma, QDir::currentPath());
    // Relative names of every file resolve against the program folder.
    QDir::setCurrent(e.zubica);
    // Here ubica_archivo creates and seeds the tables and la_empresa names company 1's files,
    // once the data folder's routines exist.
  } catch (const std::exception& error) {
    errHandler(e, plataforma, datos_error(error, QStringLiteral("norvel")));
  }
  // The entry sequence (entra1) takes this window's place.
  VentanaProvisional ventana(e, plataforma);
  ventana.showFullScreen();
  return app.exec();
}
