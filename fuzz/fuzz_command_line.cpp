// The command line's arguments, one per NUL-separated piece of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "cli/CommandLine.h"
#include "platform/PortPath.h"

namespace {

std::vector<std::string> argumentsOf(const uint8_t* data, size_t size) {
  // Starts with one empty argument and adds one per zero byte, so "a\0\0b" gives "a", "", "b" and
  // an empty input gives one empty argument.
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  return arguments;
}

// Matches whole arguments exactly, anywhere in the list, so "--yes=1" or "--YES" do not count.
bool given(const std::vector<std::string>& arguments, const char* word) {
  for (const std::string& a : arguments)
    if (a == word) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> arguments = argumentsOf(data, size);
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  // Exactly one of a parsed line and a non-empty reason must come back; both or neither breaks the
  // property.
  fuzzCheck(parsed.line.has_value() != !parsed.error.empty(), "either a command line or a reason");
  if (!parsed.line) return 0;
  const CommandLine& line = *parsed.line;
  fuzzCheck(!(line.port && line.device), "never both a port and a device");
  if (line.port) {
    // Any port the parser accepts must lie within the platform's bounds.
    fuzzCheck(*line.port >= platform::kPortMin && *line.port <= platform::kPortMax, "a port in range");
  }
  if (line.command != CommandLine::Command::Update) {
    fuzzCheck(!line.yes && !line.downgrade, "--yes and --downgrade only with update");
  }
  // Each flag set on the line must trace back to an argument that spells it literally.
  if (line.yes) fuzzCheck(given(arguments, "--yes") || given(arguments, "-y"), "yes only when asked");
  if (line.downgrade) fuzzCheck(given(arguments, "--downgrade"), "a downgrade only when asked");
  return 0;
}
