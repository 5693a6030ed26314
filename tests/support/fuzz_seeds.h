// Test support, portable only. When LUMIVEL_FUZZ_SEEDS names a folder, the table tests save their
// fixtures there, one folder per fuzzer, so the fuzzers start from every case the tests know.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

template <class Bytes>
void SaveFuzzSeed(const std::string& fuzzer, const std::string& name, const Bytes& bytes) {
  const char* root = std::getenv("LUMIVEL_FUZZ_SEEDS");
  if (!root || !*root) return;
  const std::filesystem::path folder = std::filesystem::path(root) / fuzzer;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
