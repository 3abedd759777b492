#include "platform/StateFolder.h"

#include <cstdlib>

namespace platform {

std::filesystem::path userStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state != '\0') return state;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".local" / "state";
  return {};
}

std::string missingStateFolderReason() { return "neither XDG_STATE_HOME nor HOME is set"; }

}  // namespace platform
