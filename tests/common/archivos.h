// A file's bytes as the tests compare them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file, or "<none>" when it cannot be read (so that a missing file differs from an
// empty one in a comparison).
inline QByteArray Lee(const QString& ruta) {
  QFile f(ruta);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
