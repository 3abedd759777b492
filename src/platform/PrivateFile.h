#pragma once

#include <cstdio>
#include <string>
#include <system_error>

namespace platform {

// Creates a file, or empties one, for writing what only its owner should
// read: on Linux with mode 0600 from the moment it exists; on Windows with
// the folder's own access rights (a user's folders are private there). Only
// a regular file of this user is emptied, and an existing one keeps its
// mode; anything else at the path is refused untouched (checkReplaceable).
// Returns the open stream, or nullptr with the cause in `error`.
std::FILE* createPrivateFile(const std::string& path, std::error_code& error);

}  // namespace platform
