// Starts and stops the test servers and reads what they received.
#include "tests/support/support/servidor_prueba.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

ServidorPrueba::~ServidorPrueba() {
  if (proceso_.state() != QProcess::NotRunning) {
    proceso_.kill();
    proceso_.waitForFinished(5000);
  }
}

bool ServidorPrueba::Inicia(const QStringList& argumentos) {
  if (!dir_.isValid()) return false;
  proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proceso_.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(TESTDATA_DIR "/servidor_prueba.py")} + argumentos);
  if (!proceso_.waitForStarted(10000)) return false;
  QByteArray salida;
  while (!salida.contains('\n')) {
    if (!proceso_.waitForReadyRead(30000)) return false;
    salida += proceso_.readAllStandardOutput();
  }
  const QByteArray linea = salida.left(salida.indexOf('\n')).trimmed();
  if (!linea.startsWith("LISTO ")) return false;
  puerto_ = linea.mid(6).toInt();
  return puerto_ > 0;
}

bool ServidorPrueba::IniciaSmtp(const QString& usuario, const QString& clave) {
  return Inicia({QStringLiteral("smtp"), dir_.path(), usuario, clave});
}

bool ServidorPrueba::IniciaHttps() { return Inicia({QStringLiteral("https"), dir_.path()}); }

std::vector<QJsonObject> ServidorPrueba::Mensajes() const {
  std::vector<QJsonObject> mensajes;
  for (int n = 1;; ++n) {
    QFile f(dir_.filePath(QStringLiteral("mensaje-%1.json").arg(n)));
    if (!f.open(QIODevice::ReadOnly)) break;
    mensajes.push_back(QJsonDocument::fromJson(f.readAll()).object());
  }
  return mensajes;
}

void ServidorPrueba::Publica(const QString& nombre, const QByteArray& contenido) const {
  QDir(dir_.path()).mkpath(QStringLiteral("www"));
  QFile f(dir_.filePath(QStringLiteral("www/") + nombre));
  if (f.open(QIODevice::WriteOnly)) f.write(contenido);
}

int PuertoCerrado() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), n);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}
