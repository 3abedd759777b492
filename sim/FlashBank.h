#pragma once

#include <array>
#include <string>
#include <vector>

#include "sim/FlashStore.h"
#include "sim/ProcessorTable.h"

namespace sim {

struct FlashLoad;
class Trace;

// The five flash stores of the radio, one per processor, blank at start.
class FlashBank {
 public:
  FlashBank();

  FlashStore& of(int number);
  const FlashStore& of(int number) const;

  // Puts each file's bytes into its processor's flash, noting each in the
  // trace; false with the error at the first that cannot be read.
  bool load(const std::vector<FlashLoad>& loads, Trace& trace, std::string& error);
  // Writes <dir>/<name>.bin for every processor and <dir>/manifest.txt with a
  // line "<name> <first> <last>" (hex image addresses) per file.
  bool dump(const std::string& dir, std::string& error) const;

 private:
  std::array<FlashStore, ProcessorTable::kCount> stores_;
};

}  // namespace sim
