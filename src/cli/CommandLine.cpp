/*
 * Turns the program's argument words into a CommandLine, or into a message saying why they cannot
 * be one, and holds the usage text. parseCommandLine walks the words once, and options that take a
 * value consume the word after them. portNumber and commandNamed each check a single word for it.
 * Checks that need the whole line run after the walk: a command present, --port against --device,
 * and options that only update accepts.
 */
#include "cli/CommandLine.h"

#include <charconv>

#include "cli/ShownText.h"
#include "platform/PortPath.h"

namespace {

// Accepts only a whole decimal number within the platform's port range. from_chars must consume
// every character, so "12x" and "" give nothing. A number too large for int gives nothing too,
// since from_chars reports it as an error instead of wrapping.
std::optional<int> portNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < platform::kPortMin || value > platform::kPortMax) return std::nullopt;
  return value;
}

// Matches exactly, case included, so "List" is no command.
std::optional<CommandLine::Command> commandNamed(const std::string& word) {
  if (word == "list") return CommandLine::Command::List;
  if (word == "versions") return CommandLine::Command::Versions;
  if (word == "update") return CommandLine::Command::Update;
  if (word == "history") return CommandLine::Command::History;
  if (word == "help") return CommandLine::Command::Help;
  return std::nullopt;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool commandGiven = false;
  // Value options advance i inside the loop, so a value word is never itself read as an option or
  // a command.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    // Help wins at once, whatever comes before or after it. The returned line keeps its default
    // command, Help, and the later checks are skipped.
    if (word == "--help" || word == "-h") {
      return {CommandLine{}, {}};
    } else if (word == "--yes" || word == "-y") {
      line.yes = true;
    } else if (word == "--downgrade") {
      line.downgrade = true;
    } else if (word == "--json") {
      line.json = true;
    } else if (word == "--port" && hasValue) {
      line.port = portNumber(arguments[++i]);
      if (!line.port) return {std::nullopt, "--port takes a number from 1 to 256"};
    } else if (word == "--device" && hasValue) {
      line.device = arguments[++i];
    } else if (word == "--trace" && hasValue) {
      line.trace = arguments[++i];
    } else if (!commandGiven && commandNamed(word)) {
      line.command = *commandNamed(word);
      commandGiven = true;
    } else {
      // The word is escaped, so a control byte in an argument never reaches the terminal as it is.
      return {std::nullopt, "not understood: " + ShownText::plain(word)};
    }
  }
  if (!commandGiven) return {std::nullopt, "a command is missing: list, versions, update or history"};
  if (line.port && line.device) return {std::nullopt, "--port and --device exclude each other"};
  // A bare "help" command is refused with these options too, since its command is not Update.
  if (line.command != CommandLine::Command::Update && (line.yes || line.downgrade))
    return {std::nullopt, "--yes and --downgrade belong to update"};
  return {line, {}};
}

const char* helpText() {
  return R"(Usage: zr5310-update COMMAND [OPTIONS]

Updates the firmware of a ZR-5310 connected by USB and switched on in boot
mode (hold [AUTOTUNE], [XFC] and [DR] while pushing [POWER]).

Commands:
  list                 the USB serial devices the search reports: port
                       number, device, USB name, and whether it is a ZR-5310
  versions             the versions of the radio's five processors against
                       the carried firmware; writes nothing
  update               writes every processor that differs, after asking
  history              the last 20 updates that reached a radio, newest
                       first: when, the versions read, the processors
                       written, how it ended and what failed; writes nothing

Options:
  --yes, -y            answer the update question with yes
  --downgrade          allow writing older firmware than the radio holds
  --port N             use port N (1..256) instead of searching
  --device PATH        use this serial device instead of searching
  --json               one JSON object per line for every event
  --trace FILE         write every byte on the line, every state and event
                       to FILE (created with mode 0600)
  --help, -h           this text

Without a terminal, update needs --yes (and --downgrade for a downgrade).
Ctrl-C before writing releases the radio; while a processor is written the
first Ctrl-C only warns, a second within 3 s stops: the next run resumes.

Exit codes:
  0  the update completed, or nothing needed doing
  1  an update step failed
  2  bad usage
  3  no radio, several radios, or the port cannot be opened
  4  the radio cannot be updated (refused model or region, malformed version)
  5  declined by the user, or interrupted
)";
}
