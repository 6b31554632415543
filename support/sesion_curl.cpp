// The checks of the server shared by the download and the mail sessions.
#include "support/sesion_curl.h"

namespace support {

void verifica_servidor(CURL* c, const QByteArray& autoridades) {
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!autoridades.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, autoridades.constData());
}

}  // namespace support
