#include "PortDirectoryScan.h"

#include "devfinder/DevFinderApi.h"
#include "platform/LiteralPath.h"
#include "platform/PortPath.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// A name never needs more than the record holds; a longer line is cut there.
constexpr size_t kNameBytes = sizeof(UsbDevInfo::name);

// The port of a directory entry, only when it is exactly the entry where
// that port's device is published.
int portOfEntry(const std::string& path, const std::string& entry) {
  constexpr std::string_view prefix = "COM";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return -1;
  int port = 0;
  const char* last = entry.data() + entry.size();
  const auto [end, error] = std::from_chars(entry.data() + prefix.size(), last, port);
  if (error != std::errc() || end != last) return -1;
  return platform::portDirectoryEntry(port) == path ? port : -1;
}

std::optional<std::string> firstLine(const std::string& path) {
  // Devices are not even opened: opening some has effects of its own.
  const std::string file = platform::literalPath(path);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::optional<std::string> line = platform::readRegularFile(file, kNameBytes);
  if (!line) return std::nullopt;
  line->erase(std::min(line->find('\n'), line->size()));
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return line;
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
    if (port < 0 || !platform::entryExists(path)) continue;
    if (std::optional<std::string> deviceName = firstLine(path + ".name"))
      found.push_back({port, std::move(*deviceName)});
  }
  sortByPort(found);
  return found;
}
