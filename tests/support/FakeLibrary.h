#pragma once

#include "support/FakeDevFinderState.h"
#include "platform/SharedLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Opens a fake search library alongside the object under test (the system
// hands both the same loaded copy) and resets what it answers.
class FakeLibrary {
 public:
  explicit FakeLibrary(const std::string& file) : handle(platform::loadLibrary(file)) {
    auto control = reinterpret_cast<FakeDevFinderControlProc>(
        platform::libraryEntry(handle, "FakeDevFinderControl"));
    state = control ? control() : nullptr;
    reset();
  }
  ~FakeLibrary() { platform::freeLibrary(handle); }
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;

  void reset() {
    if (state) *state = FakeDevFinderState{};
  }

  // Adds a device and counts it in SearchUsbDev's answer.
  UsbDevInfo& addDevice(const std::string& name, int32_t port) {
    UsbDevInfo& record = state->devices[state->filled++];
    record = UsbDevInfo{};
    record.comPort = port;
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
    state->count = state->filled;
    return record;
  }

  // The indexes GetUsbDev was asked for, in order (the first kMaxAsked).
  std::vector<int32_t> askedIndexes() const {
    return {state->asked, state->asked + std::min(state->askedCount, FakeDevFinderState::kMaxAsked)};
  }

  FakeDevFinderState* state = nullptr;

 private:
  platform::LibraryHandle handle;
};
