// A libcurl session that frees itself, and the checks of the server every session makes.
#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <memory>

namespace support {

struct LiberaCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using SesionCurl = std::unique_ptr<CURL, LiberaCurl>;

// The server's certificate and host name are verified: against the certificate authorities of the
// file `autoridades` names when it is given, else against the system's.
void verifica_servidor(CURL* c, const QByteArray& autoridades);

}  // namespace support
