#pragma once

#include <algorithm>
#include <cstdint>

#include "sequencer/Processor.h"
#include "sequencer/SegmentTable.h"

// Everything that differs between the radio's five processors. Addresses are
// image addresses: segment addresses minus the address base.
struct TargetInfo {
  Processor target;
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

  constexpr bool hasLoader() const { return loaderSegment != kSegNone; }
  constexpr bool hasBootArea() const { return bootFirst != bootLast; }
};

inline constexpr int32_t kVersionBlockSize = 36;
// The longest version text in an image (the DV DSP's UTF-16 text).
inline constexpr int32_t kMaxVersionLength = 18;

// One row a processor, in update order.
inline constexpr TargetInfo kTargets[kProcessorCount] = {
    {.target = Processor::MainCpu, .name = "MAIN CPU", .selectByte = 0x00,
     .imageCapacity = 0x1000000, .addressBase = 0,
     .loaderSegment = kSegMainLoader, .firmwareSegment = kSegMainFirmware,
     .modelLocation = 0xFFC000, .versionLocation = 0xF00480,
     .versionViaPointer = false, .versionLength = 8,
     .bootFirst = 0xFFC000, .bootLast = 0xFFFFFF, .appFirst = 0xF00000, .appLast = 0xFFFFFF,
     .sumFirst = 0xF00000, .sumLast = 0xFFFFFF, .blockSize = 256,
     .loaderWeight = 5, .setupWeight = 48, .scrambleSeed = 0xA7,
     .connectTimeoutMs = 8000, .blockTimeoutMs = 8000, .finishWaitMs = 10000,
     .accessCode = "RXQV7140M", .timeWeightSeconds = 205, .placeholder = "X.XX-EXX",
     .blockOffset = 0, .blockLength = 8},
    {.target = Processor::ControllerCpu, .name = "CONTROLLER CPU", .selectByte = 0x02,
     .imageCapacity = 0xC0000, .addressBase = 0x8000000,
     .loaderSegment = kSegControllerLoader, .firmwareSegment = kSegControllerFirmware,
     .modelLocation = -1, .versionLocation = 0xBF7F8,
     .versionViaPointer = true, .versionLength = 8,
     .bootFirst = 0x0, .bootLast = 0x3FFF, .appFirst = 0x0, .appLast = 0xBF7FF,
     .sumFirst = 0x0, .sumLast = 0xBF7FF, .blockSize = 128,
     .loaderWeight = 8, .setupWeight = 162, .scrambleSeed = 0xA7,
     .connectTimeoutMs = 12000, .blockTimeoutMs = 5000, .finishWaitMs = 2000,
     .accessCode = "RXQV7140F", .timeWeightSeconds = 154, .placeholder = "X.XX-XXX",
     .blockOffset = 16, .blockLength = 8},
    {.target = Processor::SubCpu, .name = "SUB CPU", .selectByte = 0x01,
     .imageCapacity = 0x18000, .addressBase = 0,
     .loaderSegment = kSegSubLoader, .firmwareSegment = kSegSubFirmware,
     .modelLocation = 0x500, .versionLocation = 0x41C4,
     .versionViaPointer = false, .versionLength = 8,
     .bootFirst = 0x0, .bootLast = 0x3FFF, .appFirst = 0x4000, .appLast = 0x17FFF,
     .sumFirst = 0x0, .sumLast = 0x17FFF, .blockSize = 256,
     .loaderWeight = 1, .setupWeight = 2, .scrambleSeed = 0xA7,
     .connectTimeoutMs = 8000, .blockTimeoutMs = 16000, .finishWaitMs = 2000,
     .accessCode = "RXQV7140S", .timeWeightSeconds = 12, .placeholder = "X.XX-XXX",
     .blockOffset = 8, .blockLength = 8},
    {.target = Processor::DvDsp, .name = "DV DSP", .selectByte = 0x04,
     .imageCapacity = 0x40000, .addressBase = 0,
     .loaderSegment = kSegNone, .firmwareSegment = kSegDvFirmware,
     .modelLocation = -1, .versionLocation = 0x1000E,
     .versionViaPointer = false, .versionLength = 18,
     .bootFirst = 0, .bootLast = 0, .appFirst = 0x10000, .appLast = 0x3FFFF,
     .sumFirst = 0x10000, .sumLast = 0x3FFFF, .blockSize = 256,
     .loaderWeight = 0, .setupWeight = 12, .scrambleSeed = 0xA7,
     .connectTimeoutMs = 8000, .blockTimeoutMs = 8000, .finishWaitMs = 10000,
     .accessCode = "RXQV7140D", .timeWeightSeconds = 103, .placeholder = "        ",
     .blockOffset = 28, .blockLength = 8},
    {.target = Processor::IfDsp, .name = "IF DSP", .selectByte = 0x03,
     .imageCapacity = 0x20000, .addressBase = 0,
     .loaderSegment = kSegNone, .firmwareSegment = kSegIfFirmware,
     .modelLocation = -1, .versionLocation = 0x1FF04,
     .versionViaPointer = false, .versionLength = 4,
     .bootFirst = 0, .bootLast = 0, .appFirst = 0x0, .appLast = 0x1FFFF,
     .sumFirst = 0x0, .sumLast = 0x1FFFF, .blockSize = 256,
     .loaderWeight = 0, .setupWeight = 0, .scrambleSeed = 0xA7,
     .connectTimeoutMs = 8000, .blockTimeoutMs = 8000, .finishWaitMs = 2000,
     .accessCode = "RXQV7140I", .timeWeightSeconds = 43, .placeholder = "    ",
     .blockOffset = 24, .blockLength = 4},
};

static_assert(std::ranges::equal(kTargets, kProcessors, {}, &TargetInfo::target),
              "rows in update order, one a processor");

// The processor's row, or nullptr for None, Refused or a number without a
// processor.
inline const TargetInfo* findTarget(Processor p) {
  return isProcessor(p) ? &kTargets[processorIndex(p)] : nullptr;
}
