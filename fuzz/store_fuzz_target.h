// The store's fuzz target, shared by the libFuzzer build and the replay that the test suite runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Input: 4 bytes little-endian with the DBF's length, the DBF's bytes, then the CDX's bytes.
int FuzzStoreReaders(const uint8_t* data, size_t size);
std::vector<uint8_t> PackFuzzInput(const std::vector<uint8_t>& dbf,
                                   const std::vector<uint8_t>& cdx);
