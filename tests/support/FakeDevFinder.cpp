// A search library whose answers the test chooses and whose calls it counts.
#include "support/FakeDevFinderState.h"

// C linkage and default visibility export these under their plain names, so they can be looked up
// by name in the loaded library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One state per loaded copy; FakeDevFinderControl hands out its address so a test can read and set
// it.
FakeDevFinderState state;

void noteHandle(int32_t handle) {
  if (handle != state.openResult) state.foreignHandle = true;
}

}  // namespace

FAKE_EXPORT FakeDevFinderState* FakeDevFinderControl() { return &state; }

FAKE_EXPORT int32_t OpenDll() {
  ++state.openCalls;
  return state.openResult;
}

FAKE_EXPORT int32_t SearchUsbDev(int32_t handle) {
  ++state.searchCalls;
  noteHandle(handle);
  return state.count;
}

#ifndef FAKE_WITHOUT_GET_USB_DEV
FAKE_EXPORT int32_t GetUsbDev(int32_t handle, int32_t index, UsbDevInfo* record) {
  noteHandle(handle);
  // Only the first kMaxAsked indexes are kept, but askedCount counts every call.
  if (state.askedCount < FakeDevFinderState::kMaxAsked) state.asked[state.askedCount] = index;
  ++state.askedCount;
  // An index outside the filled devices leaves the record untouched, and the call still returns 1.
  if (index >= 0 && index < state.filled) *record = state.devices[index];
  return 1;
}
#endif

FAKE_EXPORT int32_t CloseDll(int32_t handle) {
  ++state.closeCalls;
  noteHandle(handle);
  return 1;
}
