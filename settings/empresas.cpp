// The company records of xcontrol: creation, listing, choice of the current one and its data.
#include "settings/empresas.h"

#include <QStringList>

#include "platform/platform.h"
#include "settings/tabla_abierta.h"
#include "startup/estado.h"
#include "startup/salida.h"
#include "store/decimal.h"
#include "store/system/company_files.h"

namespace settings {

QString rif_sin_guiones(const QString& rif) {
  return rif.trimmed().toUpper().remove(QLatin1Char('-')).trimmed();
}

bool faltan_datos(const QString& rif, const QString& nombre) {
  return rif_sin_guiones(rif).isEmpty() || nombre.trimmed().isEmpty();
}

void aviso_faltan_datos(Platform& p) {
  p.Message(QStringLiteral("DEBE LLENAR CORRECTAMENTE TODA LA INFORMACION\r"
                           "EN CASO DE DUDAS, CONSULTE CON SU ASESOR"),
            QStringLiteral("EN CASO DE DUDAS, CONSULTE CON SU ASESOR"), MessageIcon::kStop);
}

int agrega_empresa(Estado& e, const DatosEmpresa& d) {
  TablaAbierta x(e, QStringLiteral("xcontrol"), 0);
  // Every value made before the record is appended: a text the table refuses must not leave a
  // half-filled company behind, since companies are never deleted.
  const std::vector<std::pair<std::string, store::Value>> valores = {
      {"RIF", texto_campo(x.area(), "RIF", d.rif)},
      {"NOMBRE", texto_campo(x.area(), "NOMBRE", d.nombre)},
      {"DIRECCION", texto_campo(x.area(), "DIRECCION", d.direccion)},
      {"ALICUOTA1", store::Value::FromNumber(store::Decimal::FromInt(12))},
      {"PORCEN1", store::Value::FromNumber(store::Decimal::FromInt(75))}};
  const uint32_t n = x->AppendBlank();
  x->ReplaceMany(valores);
  return static_cast<int>(n);
}

std::vector<std::pair<int, QString>> nombres_empresas(Estado& e) {
  TablaAbierta x(e, QStringLiteral("xcontrol"), 0);
  const std::string orden = x->order();
  x->SetOrder("");
  std::vector<std::pair<int, QString>> lista;
  for (bool hay = x->GoTop(); hay && !x->Eof(); hay = x->Skip()) {
    lista.emplace_back(static_cast<int>(x->Recno()), texto(x.area(), "NOMBRE").left(80));
  }
  x->SetOrder(orden);
  return lista;
}

bool elige_empresa(Estado& e, Platform& p, int n) {
  e.jnum_emp = n;
  cierra_todo(e);
  return datos(e, p, n);
}

DatosEmpresa lee_empresa(Estado& e) {
  TablaAbierta x(e, QStringLiteral("xcontrol"), 1);
  DatosEmpresa d;
  if (!x->Goto(static_cast<uint32_t>(e.jnum_emp))) return d;
  d.rif = texto(x.area(), "RIF");
  d.nombre = texto(x.area(), "NOMBRE");
  d.direccion = texto(x.area(), "DIRECCION");
  d.telefonos = texto(x.area(), "TELEFONOS");
  d.correo = texto(x.area(), "CORREO");
  return d;
}

void guarda_empresa(Estado& e, const DatosEmpresa& d) {
  TablaAbierta x(e, QStringLiteral("xcontrol"), 1);
  if (!x->Goto(static_cast<uint32_t>(e.jnum_emp))) return;
  // All fields in one write, so that a refused text leaves the record as it was.
  x->ReplaceMany({{"RIF", texto_campo(x.area(), "RIF", d.rif)},
                  {"NOMBRE", texto_campo(x.area(), "NOMBRE", d.nombre)},
                  {"DIRECCION", texto_campo(x.area(), "DIRECCION", d.direccion)},
                  {"TELEFONOS", texto_campo(x.area(), "TELEFONOS", d.telefonos)},
                  {"CORREO", texto_campo(x.area(), "CORREO", d.correo)}});
  datos_empresa(e);
}

bool confirmado(Platform& p) {
  const QString texto = QStringList{QStringLiteral("*** CONFIGURACION ALMACENADA CON EXITO ***"),
                                    QString(),
                                    QStringLiteral("PARA ASESORIA Y CONFIGURACION"),
                                    QString(),
                                    QStringLiteral("Horario: Lunes a Viernes de 9 a.m. a 4 p.m."),
                                    QString(),
                                    QStringLiteral("Gracias por usar el sistema")}
                            .join(QLatin1Char('\r'));
  p.Message(texto, QStringLiteral("CONFIGURACION - Confirmación de datos"), MessageIcon::kNone,
            MessageButtons::kOk);
  return true;
}

}  // namespace settings
