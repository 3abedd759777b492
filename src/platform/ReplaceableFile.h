#pragma once

#include <filesystem>
#include <system_error>
#include <type_traits>

namespace platform {

// Why the program refuses to write at a path that something already holds.
enum class FileRefusal {
  NotRegularFile = 1,  // a link, a folder, a device, a FIFO or a socket
  OwnedByAnother,      // a regular file of another user
};

const std::error_category& fileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// Whether the program may create or replace the file at `path`: empty when
// nothing is there or a regular file of this user is, otherwise why not
// (a FileRefusal, or the system's error when the path cannot be looked at).
// Looks at the entry itself, never at what a link leads to, and opens
// nothing, so that a device or a FIFO is refused without being touched.
std::error_code checkReplaceable(const std::filesystem::path& path);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::FileRefusal> : std::true_type {};
