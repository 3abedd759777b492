#include "platform/StateFolder.h"

#include <shlobj.h>
#include <windows.h>

namespace platform {

std::filesystem::path userStateFolder() {
  // Local, not roaming: the record belongs to the radio on this PC's port.
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

std::string missingStateFolderReason() { return "the system names no local application data folder"; }

}  // namespace platform
