#pragma once

#include "discovery/DevFinderApi.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Finds the COM port of the one connected radio through the device search
// library, which is bound once at construction. Without the library (or
// with one that lacks an entry point) the object still works and every
// search finds no radio.
class cmcUsbComSrch {
 public:
  static constexpr const char* kLibraryFile = "libDevFinder.so";
  static constexpr const char* kModelName = "ZR-5310";

  // Binds kLibraryFile: the executable's folder first, then the system's.
  cmcUsbComSrch();
  // Binds another library file (a path, or a bare name searched as above).
  explicit cmcUsbComSrch(const std::string& libraryFile);
  ~cmcUsbComSrch();
  cmcUsbComSrch(const cmcUsbComSrch&) = delete;
  cmcUsbComSrch& operator=(const cmcUsbComSrch&) = delete;

  // The port (> 0) of the single radio connected, 0 when two or more are,
  // -1 when none is or the library cannot search.
  int32_t FindSingleRadio();

  // Rebuilds the radio list from a new search. Answers the index of the
  // chosen entry, -1 for none, -2 for several (the walk then stops).
  int32_t MakeRadioList();
  // The port in the radio list entry at index, or -1.
  int32_t GetListComNo(int32_t index) const;

  // True only when all four entry points were found.
  bool IsLoaded() const { return loaded != 0; }
  // The radios of the last search ("<name>  COM=<port>"); none before the
  // first search and after a search without the library.
  const std::optional<std::vector<std::string>>& RadioList() const { return radioList; }

  // Whether a device name is one of the served model's radios.
  static bool IsRadioName(const std::string& name);

 private:
  void LoadDll(const std::string& libraryFile);
  void FreeDll();
  void ClearList();
  int32_t WalkDevices(int32_t handle);

  platform::LibraryHandle module = nullptr;
  OpenDllProc OpenDll = nullptr;
  CloseDllProc CloseDll = nullptr;
  SearchUsbDevProc SearchUsbDev = nullptr;
  GetUsbDevProc GetUsbDev = nullptr;
  std::optional<std::vector<std::string>> radioList;
  uint8_t loaded = 0;
};
