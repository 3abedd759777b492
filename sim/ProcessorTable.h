#pragma once

#include <cstdint>
#include <string>

// What the radio's boot loader knows about each of its five processors. This
// is the radio's own view, kept apart from the updater's tables on purpose: a
// wrong number on one side must show up as a failed exchange, not cancel out.
namespace sim {

struct AddressRange {
  uint32_t first = 0;
  uint32_t last = 0;

  bool contains(uint32_t address) const { return address >= first && address <= last; }
  bool contains(uint32_t address, uint32_t length) const {
    return length > 0 && contains(address) && address + (length - 1) <= last;
  }
  uint32_t size() const { return last - first + 1; }
};

// How the version that a processor reports is stored in its flash.
enum class VersionStorage {
  Text,         // the characters themselves
  Pointer,      // a 4-byte little-endian pointer to the characters
  WideDigits,   // big-endian UTF-16 "d.dd-dddd"
};

struct Processor {
  int number = 0;             // 1..5, the updater's target number
  const char* name = "";      // short name used on the command line and in files
  const char* title = "";     // name in the trace
  uint8_t selection = 0;      // byte that selects it in the boot menu
  const char* accessCode = "";
  bool hasLoader = false;
  bool hasModelText = false;  // its firmware names the radio model (several codes)
  AddressRange flash;         // what the store keeps
  bool hasBoot = false;
  AddressRange boot;
  AddressRange pass;          // application area less the boot area: erased by the loader
  AddressRange checksum;
  uint32_t blockSize = 0;
  VersionStorage versionStorage = VersionStorage::Text;
  uint32_t versionAddress = 0;
  uint32_t versionLength = 0;  // characters reported
  uint32_t pointerBase = 0;    // subtracted from a stored pointer
  const char* placeholder = "";
  uint32_t blockOffset = 0;    // where the version goes in the 36-byte block
  bool vanishesOnRestart = false;
  bool checksumBeforeLastBlock = false;
};

class ProcessorTable {
 public:
  static constexpr int kCount = 5;

  // Number 1..5; anything else is a programming error and gives processor 1.
  static const Processor& byNumber(int number);
  // The processor a boot-menu byte selects, or null.
  static const Processor* bySelection(uint8_t selection);
  // "main", "controller", "sub", "dvdsp", "ifdsp" or "1".."5"; null otherwise.
  static const Processor* byName(const std::string& name);
};

}  // namespace sim
