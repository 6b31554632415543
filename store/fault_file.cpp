// Fault injection over any file system: counted failures, torn writes, a full disk, a crash.
#include "store/fault_file.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "store/error.h"

namespace store {

// Tag builds write from several threads at once: every call takes its turn.
struct FaultFileSystem::State {
  std::mutex mutex;
  int writes = 0;
  int syncs = 0;
  int renames = 0;
  int fail_write_at = 0;  // absolute write number, 0 for none
  size_t fail_write_keep = 0;
  bool fail_write_crashes = false;
  int fail_sync_at = 0;
  int fail_rename_at = 0;
  uint64_t space_left = std::numeric_limits<uint64_t>::max();
  bool crashed = false;

  void CheckAlive(const std::string& path) const {
    if (crashed) throw StoreError(ErrorKind::kIo, path, "injected failure: the machine stopped");
  }
};

namespace {

using State = FaultFileSystem::State;

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, std::shared_ptr<State> state)
      : base_(std::move(base)), state_(std::move(state)) {}

  const std::string& path() const override { return base_->path(); }

  uint64_t Size() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->CheckAlive(path());
    return base_->Size();
  }

  size_t Read(uint64_t offset, void* buffer, size_t n) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->CheckAlive(path());
    return base_->Read(offset, buffer, n);
  }

  void Write(uint64_t offset, const void* data, size_t n) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    s.CheckAlive(path());
    ++s.writes;
    size_t keep = n;
    const char* failure = nullptr;
    if (s.fail_write_at == s.writes) {
      keep = std::min(n, s.fail_write_keep);
      failure = "injected write failure";
      s.fail_write_at = 0;
      if (s.fail_write_crashes) s.crashed = true;
    }
    if (keep > s.space_left) {
      keep = static_cast<size_t>(s.space_left);
      failure = "injected failure: no space left on the device";
    }
    if (keep > 0) base_->Write(offset, data, keep);
    s.space_left -= keep;
    if (failure) throw StoreError(ErrorKind::kIo, path(), failure);
  }

  void Truncate(uint64_t size) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->CheckAlive(path());
    base_->Truncate(size);
  }

  void Sync() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    State& s = *state_;
    s.CheckAlive(path());
    ++s.syncs;
    if (s.fail_sync_at == s.syncs) {
      s.fail_sync_at = 0;
      throw StoreError(ErrorKind::kIo, path(), "injected sync failure");
    }
    base_->Sync();
  }

 private:
  std::unique_ptr<File> base_;
  std::shared_ptr<State> state_;
};

}  // namespace

FaultFileSystem::FaultFileSystem(FileSystem& base)
    : base_(base), state_(std::make_shared<State>()) {}
FaultFileSystem::~FaultFileSystem() = default;

std::unique_ptr<File> FaultFileSystem::Open(const std::string& path, OpenMode mode, LockMode lock) {
  state_->CheckAlive(path);
  return std::make_unique<FaultFile>(base_.Open(path, mode, lock), state_);
}

bool FaultFileSystem::Exists(const std::string& path) {
  state_->CheckAlive(path);
  return base_.Exists(path);
}

std::string FaultFileSystem::FindIgnoringCase(const std::string& path) {
  state_->CheckAlive(path);
  return base_.FindIgnoringCase(path);
}

void FaultFileSystem::Remove(const std::string& path) {
  state_->CheckAlive(path);
  base_.Remove(path);
}

void FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  State& s = *state_;
  s.CheckAlive(from);
  ++s.renames;
  if (s.fail_rename_at == s.renames) {
    s.fail_rename_at = 0;
    throw StoreError(ErrorKind::kIo, from, "injected rename failure");
  }
  base_.Rename(from, to);
}

void FaultFileSystem::FailWrite(int n, size_t keep) {
  state_->fail_write_at = n > 0 ? state_->writes + n : 0;
  state_->fail_write_keep = keep;
  state_->fail_write_crashes = false;
}

void FaultFileSystem::FailSync(int n) { state_->fail_sync_at = n > 0 ? state_->syncs + n : 0; }

void FaultFileSystem::FailRename(int n) {
  state_->fail_rename_at = n > 0 ? state_->renames + n : 0;
}

void FaultFileSystem::SetSpaceLeft(uint64_t bytes) { state_->space_left = bytes; }

void FaultFileSystem::CrashAtWrite(int n, size_t keep) {
  FailWrite(n, keep);
  state_->fail_write_crashes = n > 0;
}

void FaultFileSystem::Crash() { state_->crashed = true; }
bool FaultFileSystem::crashed() const { return state_->crashed; }

void FaultFileSystem::Reset() {
  State& s = *state_;
  s.fail_write_at = 0;
  s.fail_write_keep = 0;
  s.fail_write_crashes = false;
  s.fail_sync_at = 0;
  s.fail_rename_at = 0;
  s.space_left = std::numeric_limits<uint64_t>::max();
  s.crashed = false;
}

int FaultFileSystem::writes() const { return state_->writes; }
int FaultFileSystem::syncs() const { return state_->syncs; }
int FaultFileSystem::renames() const { return state_->renames; }

}  // namespace store
