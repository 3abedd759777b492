#pragma once

#include <cstdint>

#include "sequencer/TargetTable.h"

class MemoryImage;

// Which blocks a target run sends, and how many progress units the run
// counts. The boot area is compared first and rewritten whole when it
// differs; the application pass is the rest of the application area.

// An inclusive range of image addresses, walked in blocks.
struct BlockRange {
  int32_t first = 0;
  int32_t last = 0;

  friend bool operator==(const BlockRange&, const BlockRange&) = default;
};

enum class Blocks {
  All,       // every block of the range
  NonBlank,  // the blocks that hold anything but the fill byte
};

// The MAIN CPU, CONTROLLER CPU and SUB CPU skip blank blocks and write their
// boot area apart; the DSPs take every block of their application area.
bool writesBootArea(const TargetInfo& target);

BlockRange bootArea(const TargetInfo& target);

// The application area without the boot area: the MAIN CPU's boot area is at
// the top of its application area, the CONTROLLER CPU's at the bottom.
BlockRange applicationPass(const TargetInfo& target);

// Blocks of the target's size from range.first up to range.last.
int32_t countBlocks(const MemoryImage& firmware, const TargetInfo& target, BlockRange range,
                    Blocks which);

// Units of one target run: loader, setup, and one per frame that is
// acknowledged (compare frames count when sent). For the processors that
// write their boot area it counts every compare frame and every non-blank
// block; the run lowers it when the boot area needs fewer frames.
int32_t computeTotalUnits(const MemoryImage& firmware, const TargetInfo& target);
