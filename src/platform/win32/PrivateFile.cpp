/*
 * Creates or truncates a file for writing only after checkReplaceable accepts the path; a refusal
 * or open failure comes back in error with a null file.
 */
#include "platform/PrivateFile.h"

#include <cerrno>
#include <filesystem>

#include "platform/ReplaceableFile.h"

namespace platform {

std::FILE* createPrivateFile(const std::string& path, std::error_code& error) {
  error = checkReplaceable(std::filesystem::path(path));
  if (error) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) error = std::error_code(errno, std::generic_category());
  return file;
}

}  // namespace platform
