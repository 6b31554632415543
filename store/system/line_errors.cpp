// Error letters of a withholding line: one per kind of missing data.
#include "store/system/line_errors.h"

#include "store/work_area.h"

namespace {

bool texto_vacio(const store::WorkArea& r, const char* campo) { return r.GetString(campo).empty(); }

}  // namespace

QString letras_error(const store::WorkArea& r) {
  // A purchase without withholding is never counted for a missing base, percentage or rate.
  bool con_retencion = r.GetString("NUM_RET") != "00000000";
  QString letras;
  if (texto_vacio(r, "NUM_RET")) letras += QLatin1Char('A');
  if (r.GetNumber("LINEA").IsZero()) letras += QLatin1Char('B');
  if (r.GetDate("F_FACTURA").empty()) letras += QLatin1Char('C');
  if (texto_vacio(r, "C_FACTURA")) letras += QLatin1Char('D');
  if (r.GetNumber("BASE").IsZero() && con_retencion) letras += QLatin1Char('E');
  if (r.GetNumber("PORCEN").IsZero() && con_retencion) letras += QLatin1Char('F');
  if (r.GetDate("FECHA").empty()) letras += QLatin1Char('G');
  if (texto_vacio(r, "N_FACTURA")) letras += QLatin1Char('H');
  if (r.GetNumber("ALICUOTA").IsZero() && con_retencion) letras += QLatin1Char('I');
  if (texto_vacio(r, "PROVEEDOR")) letras += QLatin1Char('J');
  if (texto_vacio(r, "NOMBRE")) letras += QLatin1Char('K');
  return letras;
}

int cuenta_errores(const store::WorkArea& reten) {
  return static_cast<int>(letras_error(reten).size());
}
