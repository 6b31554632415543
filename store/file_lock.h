// Whole-file locks between processes, behind one small interface so a port replaces only this pair.
#pragma once

#include <string>

#include "store/file.h"

namespace store {

// Takes the lock on an open descriptor without waiting. Returns false when another open file
// holds a conflicting lock; throws StoreError kIo (naming path) for any other failure. The lock
// belongs to the open file, so a second open of the same file in this process conflicts too, and
// it is released when the descriptor is closed. LockMode::kNone takes nothing and returns true.
bool TryLockFile(int fd, LockMode mode, const std::string& path);

// Releases a lock taken by TryLockFile; closing the descriptor does the same.
void UnlockFile(int fd);

}  // namespace store
