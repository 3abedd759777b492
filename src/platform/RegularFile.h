#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// At most limit bytes from the start of a regular file; nothing for anything
// else. Callers on a window's thread use it where a FIFO or a terminal may
// stand in a file's place: the open does not wait, and only a regular file
// is read.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit);

}  // namespace platform
