/*
 * Lets FileRefusal values travel as std::error_code, with a readable message for each refusal,
 * through one shared category that make_error_code attaches.
 */
#include "platform/ReplaceableFile.h"

#include <string>

namespace platform {
namespace {

class FileRefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file refusal"; }
  std::string message(int value) const override {
    switch (static_cast<FileRefusal>(value)) {
      case FileRefusal::NotRegularFile:
        return "not a regular file (a link, a folder, a device or a FIFO), so the updater leaves it alone";
      case FileRefusal::OwnedByAnother:
        return "a file of another user, so the updater leaves it alone";
    }
    // A number outside FileRefusal still gets a message.
    return "refused";
  }
};

}  // namespace

const std::error_category& fileRefusalCategory() {
  // One category object for the process, since std::error_code compares categories by address.
  static const FileRefusalCategory category;
  return category;
}

std::error_code make_error_code(FileRefusal refusal) {
  return {static_cast<int>(refusal), fileRefusalCategory()};
}

}  // namespace platform
