#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/FaultPlan.h"
#include "sim/FlashBank.h"
#include "sim/FrameDecoder.h"
#include "sim/ProcessorTable.h"
#include "sim/SimStats.h"
#include "sim/Trace.h"

namespace sim {

// The loader program running in one processor: it answers compare, write,
// check-sum and end frames from its own flash.
class FlashLoader {
 public:
  enum class Outcome { Continue, Restart, Vanish };

  FlashLoader(FlashBank& flash, FaultPlan& faults, SimStats& stats, Trace& trace);

  // Writing begins: the application pass is erased.
  void begin(const Processor& processor);
  // Appends the answer to `out`.
  Outcome onFrame(const Frame& frame, std::vector<uint8_t>& out);

 private:
  struct Block {
    uint32_t address = 0;
    std::vector<uint8_t> data;
  };

  bool takeBlock(const Frame& frame, Block& block, std::string& why) const;
  uint8_t compare(const Frame& frame);
  void write(const Frame& frame, std::vector<uint8_t>& out);
  void checksum(const Frame& frame, std::vector<uint8_t>& out);
  void verdict(uint16_t expected, std::vector<uint8_t>& out);
  FlashStore& store();
  ProcessorStats& counters();

  FlashBank& flash_;
  FaultPlan& faults_;
  SimStats& stats_;
  Trace& trace_;
  const Processor* processor_ = nullptr;
  long frames_ = 0;
  bool bootErased_ = false;
  bool sumHeld_ = false;  // a check-sum that waits for the last block
  uint16_t heldSum_ = 0;
  bool lastBlockWritten_ = false;
};

}  // namespace sim
