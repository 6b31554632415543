// Until the voucher print and the purchases book screen are part of the program, their commands
// say so.
#include "withholding/enlaces_reportes.h"

#include "startup/pantallas.h"

void imprime_retencion(Estado& e, Platform& p, QWidget*) { aun_no_disponible(e, p); }

void imprime_libro(Estado& e, Platform& p, QWidget*) { aun_no_disponible(e, p); }
