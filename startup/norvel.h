// The main program: start-up sequence and event loop.
#pragma once

#include <QString>

struct Estado;
class Platform;

// The start-up of the state in the working folder: folders, Inicio, the version texts and the
// product title. The tables are not touched.
void arranque(Estado& e, Platform& p, const QString& carpeta);

// The tables of the data folder created, upgraded and seeded, and company 1's file names; false
// when the start cannot go on (no initial password).
bool prepara_tablas(Estado& e, Platform& p);

int norvel(int argc, char** argv);
