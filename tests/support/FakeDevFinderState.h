#pragma once

#include "devfinder/DevFinderApi.h"

#include <cstdint>

// What a fake search library answers and what its caller did, shared between
// the fake library and the test that steers it.
struct FakeDevFinderState {
  static constexpr int kMaxDevices = 8;
  static constexpr int kMaxAsked = 16;

  int32_t openResult = 0x5A17;  // the handle OpenDll gives; 0 is a failure
  int32_t count = 0;            // what SearchUsbDev answers
  int32_t filled = 0;           // GetUsbDev copies devices[index] for index < filled
  UsbDevInfo devices[kMaxDevices] = {};

  int openCalls = 0;
  int searchCalls = 0;
  int closeCalls = 0;
  int askedCount = 0;               // GetUsbDev calls
  int32_t asked[kMaxAsked] = {};    // their indexes, in order
  bool foreignHandle = false;       // a call came with a handle OpenDll never gave
};

// Exported by every fake library next to its entry points.
extern "C" using FakeDevFinderControlProc = FakeDevFinderState* (*)();
