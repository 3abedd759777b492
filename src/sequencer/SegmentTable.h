#pragma once

#include <cstddef>
#include <cstdint>

// The eight address-tagged segments the program carries: three loader
// programs and the five processors' firmware. Header-only so that the build's
// firmware generator packs exactly the addresses the updater unpacks.

enum SegmentId : int32_t {
  kSegMainLoader = 0,
  kSegControllerLoader,
  kSegSubLoader,
  kSegMainFirmware,
  kSegControllerFirmware,
  kSegSubFirmware,
  kSegDvFirmware,
  kSegIfFirmware,
  kSegmentCount,
  kSegNone = -1
};

struct SegmentInfo {
  const char* name;  // also the file name stem of dumps and release folders
  uint32_t start;    // first address, as the processor sees it
  uint32_t end;      // last address, inclusive

  constexpr uint32_t length() const { return end - start + 1; }
};

inline constexpr SegmentInfo kSegments[kSegmentCount] = {
    {"main-cpu-loader", 0x27C, 0x5EB},
    {"controller-cpu-loader", 0x20000008, 0x2000043F},
    {"sub-cpu-loader", 0xFFE0FC, 0xFFE5A9},
    {"main-cpu-firmware", 0xF00000, 0xFFFFFF},
    {"controller-cpu-firmware", 0x8000000, 0x80BF81F},
    {"sub-cpu-firmware", 0x0, 0x17FFF},
    {"dv-dsp-firmware", 0x0, 0x2662D},
    {"if-dsp-firmware", 0x0, 0x1FF07},
};

// A segment record: start (4 bytes LE), end (4 bytes LE), then the bytes.
inline constexpr std::size_t kSegmentHeaderSize = 8;

inline constexpr int kScrambleKeyLength = 27;

// The segment scrambler: byte i is XORed with the running sum of the key
// bytes 0..i (key repeating every 27 bytes). XOR makes it its own inverse, so
// the same call scrambles and descrambles. Starts afresh for every segment.
inline void applySegmentScramble(uint8_t* bytes, std::size_t count,
                                 const uint8_t (&key)[kScrambleKeyLength]) {
  uint8_t s = 0;
  for (std::size_t i = 0; i < count; ++i) {
    s = static_cast<uint8_t>(s + key[i % kScrambleKeyLength]);
    bytes[i] ^= s;
  }
}
