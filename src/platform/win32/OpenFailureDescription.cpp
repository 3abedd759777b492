#include "platform/OpenFailureDescription.h"

#include <windows.h>

namespace platform {
namespace {

// The system's own text for an error, without the line end it ends with.
std::string systemText(const std::error_code& cause) {
  std::string text = cause.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text + ".";
}

bool isGone(const std::error_code& cause) {
  return cause.value() == ERROR_FILE_NOT_FOUND || cause.value() == ERROR_PATH_NOT_FOUND ||
         cause.value() == ERROR_DEV_NOT_EXIST;
}

}  // namespace

// Windows keeps no process table of open devices that a user program may
// read, so the program holding a port is not named.
std::string describeOpenFailure(const std::string& device, const SerialOpenError& error,
                                const std::string&) {
  const std::string opening = "Cannot open " + device + ": ";
  switch (error.step) {
    case SerialOpenStep::None:
      return {};
    case SerialOpenStep::Open:
      if (isGone(error.cause))
        return opening + "no such device; connect the radio by USB, switch it on in boot mode and try again.";
      return opening + systemText(error.cause);
    case SerialOpenStep::ExclusiveLock:
      return opening + "another program holds it; quit the program that uses the port and try again.";
    case SerialOpenStep::Settings:
      return "Cannot set up " + device + ": the port refused its line settings (" +
             error.cause.message() + ").";
  }
  return opening + systemText(error.cause);
}

}  // namespace platform
