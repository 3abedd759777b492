#pragma once

#include <optional>
#include <string>
#include <vector>

// What the user asked zr5310-update for.
struct CommandLine {
  enum class Command { List, Versions, Update, History, Help };

  Command command = Command::Help;
  bool yes = false;        // answer the question with yes
  bool downgrade = false;  // allow a downgrade
  bool json = false;       // one JSON object per line instead of text
  std::optional<int> port;            // --port N: no search
  std::optional<std::string> device;  // --device PATH: no search
  std::optional<std::string> trace;   // --trace FILE
};

// The command line, or why it cannot be understood.
struct ParsedCommandLine {
  std::optional<CommandLine> line;
  std::string error;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help: usage, options and exit codes.
const char* helpText();
