// Voucher numbers and line numbers of the register, the new lines of the three commands, and the
// cancelling of a new line.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct Estado;
class Platform;

// The next voucher number: siguiente of the highest num_ret shown, eight digits ("00000001" for an
// empty register). reten is left in the order num_ret on that highest line. nullopt when the
// sequence is exhausted (99999998 is in use: 99999999 marks cancelled lines).
std::optional<QString> siguiente_retencion(Estado& e);
// The line number that follows the line shown (the current line of reten) within its voucher,
// walking forward in the order num_ret, in which reten is left; 1 when no line is shown.
int siguiente_linea(Estado& e);

// The three commands append their line to reten, make it the current line, set the mode c to 1
// and return its record number. "1. Nueva RETENCION" refuses, telling the user and appending
// nothing, when no voucher number is left.
std::optional<uint32_t> nueva_retencion(Estado& e, Platform& p);
// "2. Agrega registro a la RETENCION": a further line of the voucher shown.
uint32_t agrega_registro(Estado& e, Platform& p);
// "3. Nueva Compra sin Retención": line 1 of a purchase without withholding.
uint32_t nueva_compra(Estado& e, Platform& p);

// "Anula" of a new line: marks the record cancelled, which hides it from every order, and goes to
// the last line of the order in force.
void anula_nueva(Estado& e, uint32_t recno);
