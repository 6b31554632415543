// Loopback SMTP and HTTPS servers for the support tests, each with a test authority made for the
// run (tests/support/testdata/servidor_prueba.py).
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <vector>

class ServidorPrueba {
 public:
  ServidorPrueba() = default;
  ~ServidorPrueba();
  ServidorPrueba(const ServidorPrueba&) = delete;
  ServidorPrueba& operator=(const ServidorPrueba&) = delete;

  // SMTP with TLS from the start, accepting only the account and password given.
  bool IniciaSmtp(const QString& usuario, const QString& clave);
  // HTTPS serving the files put with Publica.
  bool IniciaHttps();

  int puerto() const { return puerto_; }
  // The PEM file of the authority that signed the server's certificate (for the name localhost).
  QString autoridad() const { return dir_.filePath(QStringLiteral("ca.pem")); }
  QString carpeta() const { return dir_.path(); }
  // What the SMTP server received, in order: mail_from, rcpt_tos, from, to, subject,
  // content_type, charset, cuerpo (the decoded text), adjuntos ({nombre, datos in hex}), crudo.
  std::vector<QJsonObject> Mensajes() const;
  // A file served by the HTTPS server at /nombre.
  void Publica(const QString& nombre, const QByteArray& contenido) const;

 private:
  bool Inicia(const QStringList& argumentos);

  QTemporaryDir dir_;
  QProcess proceso_;
  int puerto_ = 0;
};

// A TCP port on the loopback address where nothing listens.
int PuertoCerrado();
