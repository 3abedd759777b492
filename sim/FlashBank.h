#pragma once

#include <array>
#include <string>

#include "sim/FlashStore.h"
#include "sim/ProcessorTable.h"

namespace sim {

// The five flash stores of the radio, one per processor, blank at start.
class FlashBank {
 public:
  FlashBank();

  FlashStore& of(int number);
  const FlashStore& of(int number) const;

  // Writes <dir>/<name>.bin for every processor and <dir>/manifest.txt with a
  // line "<name> <first> <last>" (hex image addresses) per file.
  bool dump(const std::string& dir, std::string& error) const;

 private:
  std::array<FlashStore, ProcessorTable::kCount> stores_;
};

}  // namespace sim
