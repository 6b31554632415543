// The main program: start-up sequence and event loop.
#pragma once

#include <QString>

struct Estado;
class Platform;

// The start-up of the state in the working folder: folders, Inicio, the version texts and the
// product title. The tables are not touched.
void arranque(Estado& e, Platform& p, const QString& carpeta);

int norvel(int argc, char** argv);
