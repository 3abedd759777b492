#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A private, empty $XDG_RUNTIME_DIR for one test, so that its single-instance
// lock never meets the lock of a copy of the program that really runs.
class RuntimeDir {
 public:
  RuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "zr5310-rt-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeDir() {
    if (old_)
      setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  // Empty when the folder could not be made; tests assert on it.
  const std::string& path() const { return path_; }

 private:
  std::optional<std::string> old_;
  std::string path_;
};
