#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "sequencer/Processor.h"

// The firmware the program carries, as zr5310-fwdump writes it, and the
// checks of a simulated radio's flash against it.
class FirmwareSet {
 public:
  // Dumped once per test program.
  static const FirmwareSet& Get();

  bool Ok() const { return ok_; }
  // The simulator's name of a processor ("main", "controller", ...).
  static const char* SimName(Processor target);
  // The dumped file of the processor's firmware segment.
  QString FirmwareFile(Processor target) const;
  // --load options that put the carried firmware into every processor but
  // those listed.
  QStringList LoadOptions(const std::vector<Processor>& except = {}) const;
  // The byte the processor's image holds at an image address (0xFF outside
  // the segment).
  uint8_t ImageByte(Processor target, int64_t address) const;
  // The image address where the processor's segment starts.
  int64_t SegmentStart(Processor target) const;
  const std::vector<uint8_t>& Segment(Processor target) const;

  // Compares the processor's flash in a simulator dump with the image over
  // its boot area and application area; empty when equal, else what differs.
  std::string CompareFlash(const QString& dumpDir, Processor target) const;

 private:
  FirmwareSet();

  bool ok_ = false;
  QString dir_;
  std::vector<std::vector<uint8_t>> segments_;  // in update order
};
