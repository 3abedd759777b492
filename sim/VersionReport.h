#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/FlashBank.h"
#include "sim/ProcessorTable.h"

namespace sim {

// A deliberate change to what the radio reports for one processor.
struct VersionOverride {
  enum class Kind { None, Text, Older, Newer, Malformed };
  Kind kind = Kind::None;
  std::string text;  // for Kind::Text
};

// The 36-byte answer to 0x05: each processor's version as its flash holds it,
// or its placeholder where the flash holds none, then the overrides.
class VersionReport {
 public:
  static constexpr size_t kSize = 36;
  using Block = std::array<uint8_t, kSize>;

  void setOverride(int number, VersionOverride change);
  void setRegion(char letter) { region_ = letter; }

  Block build(const FlashBank& flash) const;

  // The characters reported for one processor before any override.
  static std::string stored(const Processor& p, const FlashStore& flash);

 private:
  static std::string applied(const VersionOverride& change, std::string field);

  std::array<VersionOverride, ProcessorTable::kCount> overrides_{};
  char region_ = 0;  // 0: as stored
};

}  // namespace sim
