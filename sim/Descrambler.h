#pragma once

#include <cstdint>

namespace sim {

// Undoes the rolling scrambler of the loader and frame stream. Each plain byte
// feeds the key of the next one, and a counter steps once per byte, so a byte
// lost on the line garbles everything after it while a changed byte garbles
// only itself and its successor.
class Descrambler {
 public:
  void seed(uint8_t last, uint8_t counter) {
    last_ = last;
    counter_ = counter;
  }

  uint8_t plain(uint8_t wire) {
    const uint8_t p = wire ^ static_cast<uint8_t>(last_ + counter_);
    last_ = p;
    ++counter_;
    return p;
  }

 private:
  uint8_t last_ = 0;
  uint8_t counter_ = 0;
};

}  // namespace sim
