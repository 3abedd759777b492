#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/SegmentTable.h"
#include "sequencer/TargetTable.h"
#include "sequencer/MemoryImage.h"

// The firmware the program carries: eight scrambled segment records linked
// into the program, and their unpacking into images.

// One record as linked in: its addresses and its still scrambled bytes.
struct SegmentRecord {
  uint32_t start = 0;
  uint32_t end = 0;
  const uint8_t* scrambled = nullptr;
  uint32_t length = 0;
};

// The record of segment id; false for an unknown id or a record whose header
// does not match its size or the segment table.
bool getSegmentRecord(int32_t id, SegmentRecord& out);

// The descrambled bytes of segment id (for the dump tool and tests).
bool copySegment(int32_t id, std::vector<uint8_t>& out);

// A new image of the given capacity, filled with 0xFF, holding segment id
// descrambled at its start address minus addressBase; nullptr when the
// record is damaged or the segment does not fit.
std::unique_ptr<MemoryImage> loadSegmentImage(int32_t id, uint32_t capacity, int32_t addressBase);

// The images of one target run: the loader image (nullptr for processors
// that take no loader) and the firmware image, both with the target's
// capacity. False when either fails to load; both are then nullptr.
bool loadTargetImages(const TargetInfo& target, std::unique_ptr<MemoryImage>& loader,
                      std::unique_ptr<MemoryImage>& firmware);
