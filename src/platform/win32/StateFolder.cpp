#include "platform/StateFolder.h"

#include <shlobj.h>
#include <windows.h>

namespace platform {

namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

// Local, not roaming: the record belongs to the radio on this PC's port.
std::filesystem::path userStateFolder() { return knownFolder(FOLDERID_LocalAppData); }

std::filesystem::path userHomeFolder() { return knownFolder(FOLDERID_Profile); }

std::string missingStateFolderReason() { return "the system names no local application data folder"; }

}  // namespace platform
