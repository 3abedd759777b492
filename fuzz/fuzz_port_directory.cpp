// The search library's port directory, built anew for each input in a
// temporary folder: entries whose names, kinds (file, folder, link, FIFO)
// and contents come from the input. The program's reader then binds the
// real library, walks the records it fills and picks the radio.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "discovery/RadioFinder.h"
#include "platform/PortPath.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// What a record's name holds before its terminator.
constexpr size_t kRecordNameChars = sizeof(UsbDevInfo::name) - 1;
constexpr size_t kMaxEntries = 12;

enum class Kind { File, Folder, Link, Fifo, kMaxValue = Fifo };

const TemporaryFolder& portDirectory() {
  static const TemporaryFolder made("zr5310-fuzz", "ZR5310_PORT_DIR");
  return made;
}

// A name for one entry: a port's device, its name file, or any name that a
// folder can hold.
std::string entryName(FuzzedDataProvider& input) {
  const std::string port = std::to_string(input.ConsumeIntegralInRange<int>(-2, 300));
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return "COM" + port;
    case 1: return "COM" + port + ".name";
    default: break;
  }
  std::string name = input.ConsumeRandomLengthString(64);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "COM";
  return name;
}

std::string linkTarget(FuzzedDataProvider& input, const std::vector<std::string>& names) {
  static const char* const kOutside[] = {"/dev/null", "/nonexistent", ".", ".."};
  const size_t pick = input.ConsumeIntegralInRange<size_t>(0, names.size() + 3);
  return pick < names.size() ? names[pick] : kOutside[pick - names.size()];
}

void makeEntry(const fs::path& at, FuzzedDataProvider& input, const std::vector<std::string>& names) {
  std::error_code ignored;
  switch (input.ConsumeEnum<Kind>()) {
    case Kind::File: std::ofstream(at, std::ios::binary) << input.ConsumeRandomLengthString(700); break;
    case Kind::Folder: fs::create_directory(at, ignored); break;
    case Kind::Link: fs::create_symlink(linkTarget(input, names), at, ignored); break;
    case Kind::Fifo: mkfifo(at.c_str(), 0600); break;
  }
}

void buildDirectory(FuzzedDataProvider& input) {
  const fs::path& dir = portDirectory().path();
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ignored)) fs::remove_all(entry.path(), ignored);
  std::vector<std::string> names;
  const size_t count = input.ConsumeIntegralInRange<size_t>(0, kMaxEntries);
  for (size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    names.push_back(entryName(input));
    // Each entry is made once: writing a file again could open a FIFO made
    // under its name, which would wait for a reader.
    if (fs::exists(fs::symlink_status(dir / names.back(), ignored))) continue;
    makeEntry(dir / names.back(), input, names);
  }
}

// The first line of a regular file (links followed), without a final
// carriage return; none for anything else.
std::optional<std::string> nameFileLine(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string line(std::istreambuf_iterator<char>(in), {});
  line.erase(std::min(line.find('\n'), line.size()));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool isPublished(int port) {
  struct stat info;
  return ::stat(platform::portDirectoryEntry(port).c_str(), &info) == 0;
}

void checkDevices(const std::vector<RadioFinder::Device>& devices) {
  std::vector<RadioFinder::Device> expected;
  for (int port = platform::kPortMin; port <= platform::kPortMax; ++port) {
    if (!isPublished(port)) continue;
    if (std::optional<std::string> line = nameFileLine(platform::portDirectoryEntry(port) + ".name"))
      expected.push_back({port, *line});
  }
  fuzzCheck(devices.size() == expected.size(), "every published port with a name file, once");
  for (size_t i = 0; i < devices.size(); ++i) {
    const RadioFinder::Device& got = devices[i];
    const std::string& line = expected[i].name;
    fuzzCheck(got.port == expected[i].port, "the devices in port order");
    fuzzCheck(got.name.size() <= kRecordNameChars && line.compare(0, got.name.size(), got.name) == 0,
              "the name is the start of the name file's first line");
    if (line.size() < kRecordNameChars && line.find('\0') == std::string::npos)
      fuzzCheck(got.name == line, "a short name whole");
  }
}

void checkRadioChoice(RadioFinder& finder, const std::vector<RadioFinder::Device>& devices) {
  std::vector<int32_t> radioPorts;
  for (const RadioFinder::Device& d : devices)
    if (RadioFinder::isRadioName(d.name)) radioPorts.push_back(d.port);
  const int32_t port = finder.findSingleRadio();
  if (radioPorts.empty()) fuzzCheck(port == -1, "no radio");
  if (radioPorts.size() == 1) fuzzCheck(port == radioPorts[0], "the one radio's port");
  if (radioPorts.size() > 1) fuzzCheck(port == 0, "several radios");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RadioFinder finder(ZR5310_DEVFINDER_PATH);
  fuzzCheck(!portDirectory().path().empty() && finder.isLoaded(), "a port directory and the library");
  FuzzedDataProvider input(data, size);
  buildDirectory(input);
  const std::vector<RadioFinder::Device> devices = finder.listDevices();
  checkDevices(devices);
  checkRadioChoice(finder, devices);
  return 0;
}
