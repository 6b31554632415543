// Construction and naming of store errors.
#include "store/error.h"

namespace store {

// Names error kinds and builds StoreError objects, whose what() text is composed once from file
// and detail while the parts stay separately readable.
const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNotFound:
      return "not found";
    case ErrorKind::kLocked:
      return "locked";
    case ErrorKind::kCorrupt:
      return "corrupt";
    case ErrorKind::kIo:
      return "I/O error";
    case ErrorKind::kInvalidArgument:
      return "invalid argument";
    case ErrorKind::kEncoding:
      return "encoding";
    case ErrorKind::kNotSupported:
      return "not supported";
  }
  return "error";
}

// Without a file the detail stands alone, with no leading ": ".
static std::string Compose(const std::string& file, const std::string& detail) {
  return file.empty() ? detail : file + ": " + detail;
}

// The base is built first, so Compose reads both strings before they are moved from.
StoreError::StoreError(ErrorKind kind, std::string file, std::string detail)
    : std::runtime_error(Compose(file, detail)),
      kind_(kind),
      file_(std::move(file)),
      detail_(std::move(detail)) {}

StoreError::StoreError(ErrorKind kind, std::string file, std::string detail, std::string subject)
    : StoreError(kind, std::move(file), std::move(detail)) {
  subject_ = std::move(subject);
}

// Builds a new error because what() was fixed at construction and must name the new file.
StoreError StoreError::InFile(std::string file) const {
  return StoreError(kind_, std::move(file), detail_, subject_);
}

}  // namespace store
