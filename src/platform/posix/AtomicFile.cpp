/*
 * Replaces a file's content so that readers see either the old or the new text: it writes a fresh
 * temporary beside the file, flushes it, renames it over the file and flushes the folder. Any
 * failure removes the temporary and leaves the old file in place.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ReplaceableFile.h"

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = write(fd, content.data(), content.size());
    // A write interrupted by a signal is retried; a short write goes on from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    content.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// The rename itself reaches the disk only when the folder is flushed too.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::error_code replaceFileAtomically(const std::filesystem::path& file, std::string_view content) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  // Checked before anything is created, so a link or device at the path is refused rather than
  // renamed over.
  std::error_code ec = checkReplaceable(file);
  if (ec) return ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec;
  std::filesystem::path temporary = file;
  temporary += ".XXXXXX";
  std::string name = temporary.string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return lastError();
  ec = writeAll(fd, content);
  if (!ec && fsync(fd) != 0) ec = lastError();
  if (close(fd) != 0 && !ec) ec = lastError();
  if (!ec && rename(name.c_str(), file.c_str()) != 0) ec = lastError();
  if (ec) {
    unlink(name.c_str());
    return ec;
  }
  syncFolder(folder);
  return {};
}

}  // namespace platform
