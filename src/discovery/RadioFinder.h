#pragma once

#include "devfinder/DevFinderApi.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Finds the COM port of the one connected radio through the device search
// library, which is bound once at construction. Without the library (or
// with one that lacks an entry point) the object still works and every
// search finds no radio.
class RadioFinder {
 public:
  // The search library's file as this system names it (libDevFinder.so,
  // DevFinder.dll), from the build that makes the library.
  static constexpr const char* kLibraryFile = ZR5310_DEVFINDER_FILE;
  static constexpr const char* kModelName = "ZR-5310";

  // Binds kLibraryFile: the executable's folder first, then the system's.
  RadioFinder();
  // Binds another library file (a path, or a bare name searched as above).
  explicit RadioFinder(const std::string& libraryFile);
  ~RadioFinder();
  RadioFinder(const RadioFinder&) = delete;
  RadioFinder& operator=(const RadioFinder&) = delete;

  // The port (> 0) of the single radio connected, 0 when two or more are,
  // -1 when none is or the library cannot search.
  int32_t findSingleRadio();

  // Rebuilds the radio list from a new search. Answers the index of the
  // chosen entry, -1 for none, -2 for several (the walk then stops).
  int32_t makeRadioList();
  // The port in the radio list entry at index, or -1.
  int32_t getListComNo(int32_t index) const;

  // True only when all four entry points were found.
  bool isLoaded() const { return loaded_ != 0; }
  // The radios of the last search ("<name>  COM=<port>"); none before the
  // first search and after a search without the library.
  const std::optional<std::vector<std::string>>& radioList() const { return radioList_; }

  // Whether a device name is one of the served model's radios.
  static bool isRadioName(const std::string& name);

  // One device the search library reports, radio or not.
  struct Device {
    int32_t port;
    std::string name;
  };
  // Every device the library reports, in its order; none without the library.
  std::vector<Device> listDevices();

 private:
  void loadDll(const std::string& libraryFile);
  void freeDll();
  void clearList();
  int32_t walkDevices(int32_t handle);

  platform::LibraryHandle library_ = nullptr;
  OpenDllProc openSearch_ = nullptr;
  CloseDllProc closeSearch_ = nullptr;
  SearchUsbDevProc countDevices_ = nullptr;
  GetUsbDevProc readDevice_ = nullptr;
  std::optional<std::vector<std::string>> radioList_;
  uint8_t loaded_ = 0;
};
