#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Where a program keeps, for this user, what must outlast a run: on Linux
// $XDG_STATE_HOME, or ~/.local/state when that is unset or empty; on
// Windows the user's local application data folder. Empty when the system
// names none.
std::filesystem::path userStateFolder();

// The user's home folder: $HOME on Linux, the profile folder on Windows.
// Empty when the system names none.
std::filesystem::path userHomeFolder();

// Why userStateFolder() is empty, in a few words for a notice.
std::string missingStateFolderReason();

}  // namespace platform
