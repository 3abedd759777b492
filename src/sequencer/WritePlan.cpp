/*
 * Works out which address ranges a target run walks and how many progress units it counts, from
 * the target's table row and its firmware image. applicationPass trims the boot span off one end
 * of the application area, countBlocks steps through a range by block size, and computeTotalUnits
 * adds these counts to the loader and setup weights.
 */
#include "sequencer/WritePlan.h"

#include "sequencer/MemoryImage.h"

bool writesBootArea(const TargetInfo& target) {
  return target.target >= Processor::MainCpu && target.target <= Processor::SubCpu;
}

BlockRange bootArea(const TargetInfo& target) { return {target.bootFirst, target.bootLast}; }

BlockRange applicationPass(const TargetInfo& target) {
  const int32_t bootSpan = target.bootLast - target.bootFirst;
  BlockRange pass{target.appFirst, target.appLast};
  // The pass drops bootSpan + 1 addresses. For example, with bootFirst 0xF000, bootLast 0xFFFF and
  // appLast 0xFFFF, the pass ends at 0xEFFF.
  if (target.target == Processor::MainCpu) pass.last = target.appLast - bootSpan - 1;
  if (target.target == Processor::ControllerCpu) pass.first = bootSpan + target.appFirst + 1;
  return pass;
}

int32_t countBlocks(const MemoryImage& firmware, const TargetInfo& target, BlockRange range,
                    Blocks which) {
  int32_t count = 0;
  // The 64-bit address keeps a + blockSize from overflowing near the top of the int32 range. A
  // range whose first address lies past its last counts zero.
  for (int64_t a = range.first; a <= range.last; a += target.blockSize) {
    if (which == Blocks::All || !firmware.isBlank(static_cast<int32_t>(a), target.blockSize)) {
      ++count;
    }
  }
  return count;
}

int32_t computeTotalUnits(const MemoryImage& firmware, const TargetInfo& target) {
  int32_t blocks = 0;
  if (writesBootArea(target)) {
    blocks = countBlocks(firmware, target, bootArea(target), Blocks::All) +
             countBlocks(firmware, target, bootArea(target), Blocks::NonBlank) +
             countBlocks(firmware, target, applicationPass(target), Blocks::NonBlank);
  } else {
    const int32_t bytes = target.appLast + 1 - target.appFirst;
    // Rounds the byte count up to whole blocks. For example, 1000 bytes in 256-byte blocks gives 4
    // blocks, plus 1 for the check-sum frame, so 5.
    blocks = (bytes + target.blockSize - 1) / target.blockSize + 1;  // + check-sum frame
  }
  return target.loaderWeight + target.setupWeight + blocks;
}
