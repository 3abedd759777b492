#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Replaces a file's content so that a crash or a power cut at any moment
// leaves either the old content or the new one, never a mix: the content
// goes to a temporary file beside it, is flushed to the disk, and the
// temporary file is renamed over the old one. Missing folders are created;
// the file is readable by its owner only. Anything but a regular file of this
// user at the path is refused untouched (checkReplaceable). Returns the error
// of the step that failed, or an empty error_code.
std::error_code replaceFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace platform
