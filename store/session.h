// The work areas of one process: open tables addressed by alias, one of them current.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/file.h"
#include "store/work_area.h"

namespace store {

class Session {
 public:
  explicit Session(FileSystem& fs) : fs_(fs) {}
  ~Session();

  FileSystem& fs() { return fs_; }

  // Opens the table under the alias (exclusive or shared) unless that alias is open already, in
  // which case the open table is kept, whatever file it is. Either way the alias becomes current.
  WorkArea& Open(const std::string& path, std::string_view alias, bool exclusive,
                 RepairReport* report = nullptr);
  bool IsOpen(std::string_view alias) const;
  // nullptr when no table is open under the alias.
  WorkArea* Find(std::string_view alias);
  // The work area under the alias; StoreError kNotFound when none.
  WorkArea& Get(std::string_view alias);
  // The current work area; nullptr when no table is open.
  WorkArea* Current();
  void Select(std::string_view alias);
  std::string CurrentAlias() const { return current_; }
  void Close(std::string_view alias);
  // Closes every table; all data is on the device when it returns.
  void CloseAll();
  std::vector<std::string> Aliases() const;

 private:
  static std::string Key(std::string_view alias);

  FileSystem& fs_;
  std::map<std::string, std::unique_ptr<WorkArea>> areas_;
  std::string current_;
};

}  // namespace store
