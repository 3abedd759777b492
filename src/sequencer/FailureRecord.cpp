/*
 * Turns a FailureRecord into readable text: doing() names the step the update was at, what() says
 * how the radio, the port or the carried firmware went wrong, and line() joins the processor's
 * name, the step and the fault into one sentence. causeName gives the bare name of a cause. The
 * helpers in the unnamed namespace format bytes and addresses as hexadecimal and add a system
 * error's message.
 */
#include "sequencer/FailureRecord.h"

#include <cstdio>

#include "sequencer/TargetTable.h"

namespace {

// For example, 0xFB becomes "0xFB"; eight characters hold the two-digit form and its terminator.
std::string hexByte(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Pads to at least four digits, so 0x7800 stays "0x7800" and 0x12345 becomes "0x12345"; sixteen
// characters hold even "0xFFFFFFFF" and its terminator.
std::string hexAddress(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", address);
  return text;
}

std::string withSystemError(const char* what, const std::error_code& error) {
  // An error_code that holds no error tests false, so the text gets no empty parenthesis.
  if (!error) return what;
  return std::string(what) + " (" + error.message() + ")";
}

std::string frameDoing(FailureRecord::Frame frame, std::optional<uint32_t> address) {
  if (frame == FailureRecord::Frame::Checksum) return "sending the check-sum";
  const std::string doing = frame == FailureRecord::Frame::Compare ? "comparing block" : "writing block";
  // Without an address the text stays "comparing block" or "writing block".
  return address ? doing + " " + hexAddress(*address) : doing;
}

}  // namespace

// When a frame was awaited, it describes the step and the state table's activity is ignored.
std::string FailureRecord::doing() const { return frame ? frameDoing(*frame, address) : activity; }

std::string FailureRecord::what() const {
  // Only WrongAnswer and NoAnswer add this suffix.
  const std::string wanted = expected ? " where " + hexByte(*expected) + " was expected" : "";
  const std::string within = std::to_string(waitedMs) + " ms";
  switch (cause) {
    case Cause::WrongAnswer:
      return "the radio answered " + (came ? hexByte(*came) : std::string("nothing")) + wanted;
    case Cause::NoAnswer:
      return "no answer within " + within + wanted;
    case Cause::EchoChanged:
      return "the radio echoed " + (came ? hexByte(*came) : std::string("nothing")) + " where " +
             (expected ? hexByte(*expected) : std::string("another byte")) + " was sent";
    case Cause::EchoMissing:
      return "what was sent did not come back within " + within;
    case Cause::TooLong:
      return "the radio sent more than the 36 bytes of the version block";
    case Cause::PortGone:
      return withSystemError("the port went away", systemError);
    case Cause::PortFailed:
      return withSystemError("the port failed", systemError);
    case Cause::PortNotOpened:
      return withSystemError("the port could not be opened", systemError);
    case Cause::MalformedVersion:
      return "the radio reported a malformed version";
    case Cause::RadioRefused:
      return "the radio reports a version or variant that may not be updated";
    case Cause::UnknownModel:
      return "the carried firmware holds no model text the radio takes";
    case Cause::StillDiffers:
      return "the processor reports another version after it was written";
    case Cause::DamagedFirmware:
      return "the carried firmware could not be read";
    // Cause::None, and any number without a name, fall through to the general sentence below.
    case Cause::None:
      break;
  }
  return "the update failed";
}

std::string FailureRecord::line() const {
  std::string text;
  // The processor's name appears only when findTarget returns a target for it.
  if (const TargetInfo* info = findTarget(processor)) text = std::string(info->name) + ", ";
  const std::string where = doing();
  // An empty step adds no ": ", so the line then begins with the name or with the fault.
  if (!where.empty()) text += where + ": ";
  return text + what();
}

const char* causeName(FailureRecord::Cause cause) {
  switch (cause) {
    case FailureRecord::Cause::None: return "None";
    case FailureRecord::Cause::WrongAnswer: return "WrongAnswer";
    case FailureRecord::Cause::NoAnswer: return "NoAnswer";
    case FailureRecord::Cause::EchoChanged: return "EchoChanged";
    case FailureRecord::Cause::EchoMissing: return "EchoMissing";
    case FailureRecord::Cause::TooLong: return "TooLong";
    case FailureRecord::Cause::PortGone: return "PortGone";
    case FailureRecord::Cause::PortFailed: return "PortFailed";
    case FailureRecord::Cause::PortNotOpened: return "PortNotOpened";
    case FailureRecord::Cause::MalformedVersion: return "MalformedVersion";
    case FailureRecord::Cause::RadioRefused: return "RadioRefused";
    case FailureRecord::Cause::UnknownModel: return "UnknownModel";
    case FailureRecord::Cause::StillDiffers: return "StillDiffers";
    case FailureRecord::Cause::DamagedFirmware: return "DamagedFirmware";
  }
  return "";
}
