#pragma once

#include <cstdint>

#include "sequencer/SegmentTable.h"

// Everything that differs between the radio's five processors. Addresses are
// image addresses: segment addresses minus the address base.
struct TargetInfo {
  int32_t target;            // 1 MAIN CPU .. 5 IF DSP
  const char* name;
  uint8_t selectByte;        // sent to choose the processor in the hand-shake
  uint32_t imageCapacity;    // bytes of the loader and firmware images
  int32_t addressBase;       // subtracted from segment and pointer addresses
  int32_t loaderSegment;     // kSegNone when the processor takes no loader
  int32_t firmwareSegment;
  int32_t modelLocation;     // 10 bytes; -1 when the firmware holds no model text
  int32_t versionLocation;   // the version text, or the pointer to it
  bool versionViaPointer;    // versionLocation holds a 4-byte LE address
  int32_t versionLength;     // bytes of the version text in the image
  int32_t bootFirst, bootLast;  // equal (0..0) when there is no boot area
  int32_t appFirst, appLast;
  int32_t sumFirst, sumLast;
  int32_t blockSize;
  int32_t loaderWeight;      // progress units of the loader transfer
  int32_t setupWeight;       // progress units of the write setup
  uint8_t scrambleSeed;      // second scrambler state byte of a target run
  int32_t connectTimeoutMs;
  int32_t blockTimeoutMs;
  int32_t finishWaitMs;
  const char* accessCode;    // 9 ASCII characters, sent without terminator
  int32_t timeWeightSeconds; // share of the estimated writing time
  const char* placeholder;   // what a processor without firmware reports
  int32_t blockOffset;       // its field in the 36-byte version block
  int32_t blockLength;

  bool hasLoader() const { return loaderSegment != kSegNone; }
  bool hasBootArea() const { return bootFirst != bootLast; }
};

inline constexpr int32_t kFirstTarget = 1;
inline constexpr int32_t kLastTarget = 5;
inline constexpr int32_t kVersionBlockSize = 36;
// The longest version text in an image (the DV DSP's UTF-16 text).
inline constexpr int32_t kMaxVersionLength = 18;

inline constexpr TargetInfo kTargets[kLastTarget] = {
    {1, "MAIN CPU", 0x00, 0x1000000, 0, kSegMainLoader, kSegMainFirmware,
     0xFFC000, 0xF00480, false, 8, 0xFFC000, 0xFFFFFF, 0xF00000, 0xFFFFFF,
     0xF00000, 0xFFFFFF, 256, 5, 48, 0xA7, 8000, 8000, 10000, "RXQV7140M", 205,
     "X.XX-EXX", 0, 8},
    {2, "CONTROLLER CPU", 0x02, 0xC0000, 0x8000000, kSegControllerLoader,
     kSegControllerFirmware, -1, 0xBF7F8, true, 8, 0x0, 0x3FFF, 0x0, 0xBF7FF,
     0x0, 0xBF7FF, 128, 8, 162, 0xA7, 12000, 5000, 2000, "RXQV7140F", 154,
     "X.XX-XXX", 16, 8},
    {3, "SUB CPU", 0x01, 0x18000, 0, kSegSubLoader, kSegSubFirmware, 0x500,
     0x41C4, false, 8, 0x0, 0x3FFF, 0x4000, 0x17FFF, 0x0, 0x17FFF, 256, 1, 2,
     0xA7, 8000, 16000, 2000, "RXQV7140S", 12, "X.XX-XXX", 8, 8},
    {4, "DV DSP", 0x04, 0x40000, 0, kSegNone, kSegDvFirmware, -1, 0x1000E,
     false, 18, 0, 0, 0x10000, 0x3FFFF, 0x10000, 0x3FFFF, 256, 0, 12, 0xA7,
     8000, 8000, 10000, "RXQV7140D", 103, "        ", 28, 8},
    {5, "IF DSP", 0x03, 0x20000, 0, kSegNone, kSegIfFirmware, -1, 0x1FF04,
     false, 4, 0, 0, 0x0, 0x1FFFF, 0x0, 0x1FFFF, 256, 0, 0, 0xA7, 8000, 8000,
     2000, "RXQV7140I", 43, "    ", 24, 4},
};

// The row of target 1..5, or nullptr for any other number.
inline const TargetInfo* findTarget(int32_t target) {
  if (target < kFirstTarget || target > kLastTarget) return nullptr;
  return &kTargets[target - kFirstTarget];
}
