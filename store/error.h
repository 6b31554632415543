// The one error type of the table store: what went wrong, and with which file.
#pragma once

#include <stdexcept>
#include <string>

namespace store {

enum class ErrorKind {
  kNotFound,         // file or field or tag that does not exist
  kLocked,           // another process holds the file
  kCorrupt,          // the file's bytes do not form a valid table or index
  kIo,               // the operating system refused a read, write or sync
  kInvalidArgument,  // a call the store cannot carry out (bad expression, bad value, wrong type)
  kEncoding,         // a character the table's code page cannot hold
  kNotSupported,     // a valid file that uses something this store does not handle
};

const char* ErrorKindName(ErrorKind kind);

class StoreError : public std::runtime_error {
 public:
  StoreError(ErrorKind kind, std::string file, std::string detail);

  ErrorKind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  const std::string& detail() const { return detail_; }

 private:
  ErrorKind kind_;
  std::string file_;
  std::string detail_;
};

}  // namespace store
