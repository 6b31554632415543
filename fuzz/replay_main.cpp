// Replays the fuzz target over a corpus: every file of the folders given, and every fixture table
// with its index, whole and with its bytes flipped at many places. Used by the test suite.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/store_fuzz_target.h"

namespace fs = std::filesystem;

static std::vector<uint8_t> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int main(int argc, char** argv) {
  long runs = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path dir = argv[i];
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::vector<uint8_t> bytes = Read(entry.path());
      std::string ext = entry.path().extension().string();
      if (ext == ".dbf") {
        fs::path cdx = entry.path();
        cdx.replace_extension(".cdx");
        std::vector<uint8_t> index = fs::exists(cdx) ? Read(cdx) : std::vector<uint8_t>();
        std::vector<uint8_t> input = PackFuzzInput(bytes, index);
        FuzzStoreReaders(input.data(), input.size());
        ++runs;
        // The same pair with one byte changed at a spread of places, in the table and the index.
        // Large tables get fewer places: each run rebuilds their tags.
        size_t places = input.size() > 100000 ? 30 : 400;
        for (size_t at = 0; at < input.size(); at += 1 + input.size() / places) {
          std::vector<uint8_t> flipped = input;
          flipped[at] ^= 0x5A;
          FuzzStoreReaders(flipped.data(), flipped.size());
          ++runs;
        }
      } else if (ext != ".cdx") {
        FuzzStoreReaders(bytes.data(), bytes.size());
        ++runs;
      }
    }
  }
  std::printf("%ld inputs replayed\n", runs);
  return runs > 0 ? 0 : 1;
}
