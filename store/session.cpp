// Work areas by alias.
#include "store/session.h"

#include "store/error.h"

namespace store {

Session::~Session() {
  try {
    CloseAll();
  } catch (...) {
    // Nothing can be reported from here; callers close explicitly where it matters.
  }
}

std::string Session::Key(std::string_view alias) {
  std::string key(alias);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

WorkArea& Session::Open(const std::string& path, std::string_view alias, bool exclusive,
                        RepairReport* report) {
  std::string key = Key(alias);
  auto it = areas_.find(key);
  if (it == areas_.end()) {
    TableOpenOptions options;
    options.writable = true;
    options.lock = exclusive ? LockMode::kExclusive : LockMode::kShared;
    auto table = Table::Open(fs_, path, options, report);
    it = areas_.emplace(key, std::make_unique<WorkArea>(std::move(table), key)).first;
  }
  current_ = key;
  return *it->second;
}

bool Session::IsOpen(std::string_view alias) const { return areas_.count(Key(alias)) != 0; }

WorkArea* Session::Find(std::string_view alias) {
  auto it = areas_.find(Key(alias));
  return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea& Session::Get(std::string_view alias) {
  WorkArea* area = Find(alias);
  if (!area) {
    // The alias is the table's name in this program, the nearest thing to a file to tell.
    throw StoreError(ErrorKind::kNotFound, std::string(alias),
                     "no table is open under the alias " + std::string(alias));
  }
  return *area;
}

WorkArea* Session::Current() { return current_.empty() ? nullptr : Find(current_); }

void Session::Select(std::string_view alias) {
  Get(alias);
  current_ = Key(alias);
}

void Session::Close(std::string_view alias) {
  auto it = areas_.find(Key(alias));
  if (it == areas_.end()) return;
  std::unique_ptr<WorkArea> area = std::move(it->second);
  areas_.erase(it);
  if (current_ == Key(alias)) current_.clear();
  area->table().Close();
}

void Session::CloseAll() {
  while (!areas_.empty()) {
    auto it = areas_.begin();
    std::unique_ptr<WorkArea> area = std::move(it->second);
    areas_.erase(it);
    area->table().Close();
  }
  current_.clear();
}

std::vector<std::string> Session::Aliases() const {
  std::vector<std::string> out;
  for (const auto& [key, area] : areas_) out.push_back(key);
  return out;
}

}  // namespace store
