#include "PortDirectoryScan.h"

#include "devfinder/DevFinderApi.h"
#include "platform/PortPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// A name never needs more than the record holds; a longer line is cut there.
constexpr size_t kNameBytes = sizeof(UsbDevInfo::name);

// The port of a directory entry, only when it is exactly the entry the
// serial layer opens for that port.
int portOfEntry(const std::string& path, const std::string& entry) {
  constexpr std::string_view prefix = "COM";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return -1;
  int port = 0;
  const char* last = entry.data() + entry.size();
  const auto [end, error] = std::from_chars(entry.data() + prefix.size(), last, port);
  if (error != std::errc() || end != last) return -1;
  return platform::portDevicePath(port) == path ? port : -1;
}

// At most limit bytes from the start of a regular file; nothing for anything
// else. The search runs on the window's thread, so a FIFO or a terminal in
// a name file's place must neither block the open nor the read: the open
// does not wait, and only a regular file is read. The one function here
// that speaks to the system directly.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::string text(limit, '\0');
  size_t length = 0;
  bool readable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (readable && length < limit) {
    const ssize_t got = ::read(fd, text.data() + length, limit - length);
    if (got == 0) break;
    readable = got > 0 || errno == EINTR;
    if (got > 0) length += static_cast<size_t>(got);
  }
  ::close(fd);
  if (!readable) return std::nullopt;
  text.resize(length);
  return text;
}

std::optional<std::string> firstLine(const std::string& path) {
  // Devices are not even opened: opening some has effects of its own.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::optional<std::string> line = readRegularFile(path, kNameBytes);
  if (!line) return std::nullopt;
  line->erase(std::min(line->find('\n'), line->size()));
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return line;
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);  // follows a link: a dangling one is a device gone
}

}  // namespace

FoundDevices scanPortDirectory() {
  const std::string directory = platform::portDirectory();
  FoundDevices found;
  if (directory.empty()) return found;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string path = directory + "/" + name;
    const int port = portOfEntry(path, name);
    if (port < 0 || !exists(path)) continue;
    if (std::optional<std::string> deviceName = firstLine(path + ".name"))
      found.push_back({port, std::move(*deviceName)});
  }
  sortByPort(found);
  return found;
}
