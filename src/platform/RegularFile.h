#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// At most limit bytes from the start of a regular file; nothing for anything
// else. Callers on a window's thread use it where a FIFO or a terminal may
// stand in a file's place: the open does not wait, and only a regular file
// is read.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t limit);
// The same for a name in the system's narrow encoding (the ANSI code page on
// Windows).
std::optional<std::string> readRegularFile(const std::string& path, size_t limit);

// Whether anything is at path now, without opening it. A link counts only
// when what it leads to is there, so that a device that has gone from behind
// its link is seen as gone. On Windows the name is taken as it is, never as
// the device a name like COM3 would otherwise mean (see literalPath).
bool entryExists(const std::string& path);

}  // namespace platform
