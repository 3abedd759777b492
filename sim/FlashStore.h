#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ProcessorTable.h"

namespace sim {

// The flash of one processor over its address window. Erased bytes read 0xFF
// and programming can only clear bits, as on the real part, so a block written
// without an erase first shows up as a failed verify.
class FlashStore {
 public:
  static constexpr uint8_t kErased = 0xFF;

  explicit FlashStore(AddressRange window);

  const AddressRange& window() const { return window_; }

  // Bytes outside the window read as erased.
  uint8_t at(uint32_t address) const;
  std::vector<uint8_t> read(uint32_t address, uint32_t length) const;
  bool isErased(uint32_t address, uint32_t length) const;
  bool equals(uint32_t address, const std::vector<uint8_t>& data) const;

  // Erases the part of the range that lies in the window.
  void erase(const AddressRange& range);
  // Programs data at address (bits only cleared); true when the flash then
  // holds exactly data. False, and nothing written, when any byte is outside.
  bool program(uint32_t address, const std::vector<uint8_t>& data);
  // Sum of the bytes of the range, kept to 16 bits.
  uint16_t sum16(const AddressRange& range) const;

  // Copies a file's bytes into the flash from address on (no bit rule: this is
  // the state the radio starts in). False with a reason when it does not fit.
  bool loadFile(const std::string& path, uint32_t address, std::string& error);
  // Writes the whole window to a file.
  bool dumpFile(const std::string& path, std::string& error) const;

 private:
  AddressRange window_;
  std::vector<uint8_t> bytes_;
};

}  // namespace sim
