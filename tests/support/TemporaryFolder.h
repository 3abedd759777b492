#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A fresh, empty folder under the temp folder for as long as the object
// lives. When an environment variable is named, it points at the folder
// meanwhile and gets its old value back afterwards.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const char* prefix = "zr5310-test", const char* variable = nullptr)
      : variable_(variable ? variable : "") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    if (variable_.empty()) return;
    if (const char* old = std::getenv(variable)) old_ = old;
    setenv(variable, pattern.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (!variable_.empty() && !path_.empty()) {
      old_ ? setenv(variable_.c_str(), old_->c_str(), 1) : unsetenv(variable_.c_str());
    }
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Empty when the folder could not be made; tests assert on it.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::string variable_;
  std::optional<std::string> old_;
  std::filesystem::path path_;
};
