#pragma once

#include <cstdint>
#include <vector>

// The line scrambler written out on its own, from how the radio descrambles,
// so that tests check the updater's encoder and drive the simulated radio
// without borrowing the code under test. Each byte is XORed with the sum of
// two state bytes; the first becomes the plain byte, the second counts up.
struct ReferenceScrambler {
  using Bytes = std::vector<uint8_t>;

  uint8_t s0 = 0;
  uint8_t s1 = 0;

  Bytes scramble(const Bytes& plain) {
    Bytes out;
    for (uint8_t p : plain) out.push_back(step(p, static_cast<uint8_t>(p ^ key())));
    return out;
  }

  Bytes unscramble(const Bytes& wire) {
    Bytes out;
    for (uint8_t w : wire) {
      const uint8_t p = static_cast<uint8_t>(w ^ key());
      out.push_back(step(p, p));
    }
    return out;
  }

 private:
  uint8_t key() const { return static_cast<uint8_t>(s0 + s1); }
  // Moves the state on by the plain byte and passes `out` through.
  uint8_t step(uint8_t plain, uint8_t out) {
    s0 = plain;
    ++s1;
    return out;
  }
};
