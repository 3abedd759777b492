#include "PortDirectoryScan.h"

#include "platform/PortPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// A name never needs more than the record holds; a longer line is cut there.
constexpr size_t kNameBytes = 540;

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

std::optional<std::string> firstLine(const std::string& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::nullopt;
  char buffer[kNameBytes];
  const size_t length = std::fread(buffer, 1, sizeof buffer, file.get());
  if (std::ferror(file.get())) return std::nullopt;
  std::string line(buffer, length);
  line.erase(std::min(line.find('\n'), line.size()));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;  // follows a link: a dangling one is a device gone
}

}  // namespace

FoundDevices scanPortDirectory() {
  const std::string directory = platform::portDirectory();
  FoundDevices found;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    const std::string path = directory + "/" + name;
    const int port = portOfEntry(path, name);
    if (port < 0 || !exists(path)) continue;
    if (std::optional<std::string> deviceName = firstLine(path + ".name"))
      found.push_back({port, std::move(*deviceName)});
  }
  sortByPort(found);
  return found;
}
