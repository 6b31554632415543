// Fields for the tests' tables, as a DBF header would describe them.
#pragma once

#include <cstdint>

#include "store/field.h"

namespace store {

inline Field F(const char* name, char type, int length, int decimals = 0) {
  Field f;
  f.name = name;
  f.type = type;
  f.length = static_cast<uint8_t>(length);
  f.decimals = static_cast<uint8_t>(decimals);
  return f;
}

}  // namespace store
