#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// The firmware the program carries, as zr5310-fwdump writes it, and the
// checks of a simulated radio's flash against it.
class FirmwareSet {
 public:
  // Dumped once per test program.
  static const FirmwareSet& Get();

  bool Ok() const { return ok_; }
  // The simulator's name of target 1..5 ("main", "controller", ...).
  static const char* SimName(int target);
  // The dumped file of the target's firmware segment.
  QString FirmwareFile(int target) const;
  // --load options that put the carried firmware into every processor but
  // those listed.
  QStringList LoadOptions(const std::vector<int>& except = {}) const;
  // The byte the target's image holds at an image address (0xFF outside
  // the segment).
  uint8_t ImageByte(int target, int64_t address) const;
  // The image address where the target's segment starts.
  int64_t SegmentStart(int target) const;
  const std::vector<uint8_t>& Segment(int target) const;

  // Compares the target's flash in a simulator dump with the image over its
  // boot area and application area; empty when equal, else what differs.
  std::string CompareFlash(const QString& dumpDir, int target) const;

 private:
  FirmwareSet();

  bool ok_ = false;
  QString dir_;
  std::vector<std::vector<uint8_t>> segments_;  // by target - 1
};
