/*
 * Finds the user's state folder from XDG_STATE_HOME, or else HOME/.local/state; an empty path
 * means neither is set, as missingStateFolderReason reports.
 */
#include "platform/StateFolder.h"

#include <cstdlib>

namespace platform {

std::filesystem::path userStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A variable set to an empty string counts as unset.
  if (state != nullptr && *state != '\0') return state;
  const std::filesystem::path home = userHomeFolder();
  if (!home.empty()) return home / ".local" / "state";
  return {};
}

std::filesystem::path userHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  return {};
}

std::string missingStateFolderReason() { return "neither XDG_STATE_HOME nor HOME is set"; }

}  // namespace platform
