// The entry form's ways into the voucher print and the purchases book screen.
#pragma once

class QWidget;
struct Estado;
class Platform;

// "5. Imprimir RETENCION": prints (or writes as PDF with swpdf) the voucher xreten; the register is
// left on the line xreg.
void imprime_retencion(Estado& e, Platform& p, QWidget* parent);
// "6. Imprimir Libro de Compras": the purchases book screen on the working date xferef1.
void imprime_libro(Estado& e, Platform& p, QWidget* parent);
