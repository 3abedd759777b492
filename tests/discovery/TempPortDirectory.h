#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh temporary folder named by ZR5310_PORT_DIR for as long as it lives,
// so a search never meets the machine's real serial devices or another test's.
class TempPortDirectory {
 public:
  TempPortDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zr5310-ports-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    ::setenv("ZR5310_PORT_DIR", pattern.c_str(), 1);
  }
  ~TempPortDirectory() {
    if (path_.empty()) return;
    ::unsetenv("ZR5310_PORT_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempPortDirectory(const TempPortDirectory&) = delete;
  TempPortDirectory& operator=(const TempPortDirectory&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
