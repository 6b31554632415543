// The support mail password in the system's credential store through QtKeychain.
#include "support/clave_correo.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace support {

namespace {

const QString kServicio = QStringLiteral("norvel");

// A keychain job runs on the event loop; the callers want its answer before they go on.
void Espera(QKeychain::Job& job) {
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class ClavesDelSistema : public ClavesCorreo {
 public:
  std::optional<QString> Lee(const QString& cuenta, QString& error) override {
    QKeychain::ReadPasswordJob job(kServicio);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(cuenta);
    Espera(job);
    if (job.error() == QKeychain::NoError) return job.textData();
    error = job.error() == QKeychain::EntryNotFound
                ? QStringLiteral("La clave de la cuenta de correo no está guardada")
                : job.errorString();
    return std::nullopt;
  }

  bool Guarda(const QString& cuenta, const QString& clave, QString& error) override {
    QKeychain::WritePasswordJob job(kServicio);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(cuenta);
    job.setTextData(clave);
    Espera(job);
    if (job.error() == QKeychain::NoError) return true;
    error = job.errorString();
    return false;
  }
};

}  // namespace

std::unique_ptr<ClavesCorreo> claves_del_sistema() { return std::make_unique<ClavesDelSistema>(); }

}  // namespace support
