// A file system held in memory, with the semantics of the real one (locks included), for tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/file.h"

namespace store {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Like the real file system, a file stays readable through open handles after it is removed or
  // replaced by a rename; locks belong to the file, not to its name.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, LockMode lock) override;
  bool Exists(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;

  // Direct access for tests: the bytes of a file (kNotFound when absent), and a file made of
  // given bytes (replacing any file of that name).
  std::vector<uint8_t> Contents(const std::string& path) const;
  void SetContents(const std::string& path, std::vector<uint8_t> bytes);
  // Names of every file, in order.
  std::vector<std::string> List() const;

  struct Node;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
};

}  // namespace store
