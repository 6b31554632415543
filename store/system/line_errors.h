// The format errors of a withholding line: the letters A to K and their count.
#pragma once

#include <QString>

namespace store {
class WorkArea;
}

// The letters of the conditions that hold for the current line of the register, in order A to K.
QString letras_error(const store::WorkArea& reten);
// How many of the eleven conditions hold: the value stored in ERRORES.
int cuenta_errores(const store::WorkArea& reten);
