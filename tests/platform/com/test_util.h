// Helpers of the COM platform tests: a scratch folder and a registry kept in a file inside it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/registry.h"

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/esf-com-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every test starts on an empty registry in memory and leaves one behind.
class MemoryRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegistryUseMemory(); }
  void TearDown() override { RegistryUseMemory(); }
};
