/*
 * Builds the 36-byte version block. For each processor it reads the version from flash in one of
 * three forms: plain text, text reached through a stored pointer, or digits held as big-endian
 * UTF-16. Where that flash is erased or the pointer leaves the window, it falls back to the
 * placeholder. It then applies the processor's override, pads or cuts the result to the field
 * length, and copies it to its offset in a block prefilled with spaces.
 */
#include "sim/VersionReport.h"

#include <cctype>

namespace sim {
namespace {

constexpr size_t kRegionIndex = 5;     // in the MAIN CPU field
constexpr size_t kMalformedIndex = 2;  // where a '#' goes
constexpr char kLeadingDigit = '0';    // the DV DSP's first reported character

// Offsets of the seven digits of "d.dd-dddd" stored as big-endian UTF-16.
constexpr uint32_t kWideDigitOffsets[] = {1, 5, 7, 11, 13, 15, 17};
// Nine UTF-16 characters, "d.dd-dddd", take 18 bytes. Each offset in kWideDigitOffsets is a
// digit's low byte.
constexpr uint32_t kWideLength = 18;

std::string characters(const FlashStore& flash, uint32_t address, uint32_t length) {
  if (flash.isErased(address, length)) return {};
  const std::vector<uint8_t> bytes = flash.read(address, length);
  return std::string(bytes.begin(), bytes.end());
}

// The result is eight characters: the fixed leading '0', then the seven digits with the '.' and
// '-' dropped.
std::string wideDigits(const FlashStore& flash, uint32_t address) {
  if (flash.isErased(address, kWideLength)) return {};
  std::string field(1, kLeadingDigit);
  for (uint32_t offset : kWideDigitOffsets) field += static_cast<char>(flash.at(address + offset));
  return field;
}

std::string pointedTo(const Processor& p, const FlashStore& flash) {
  uint32_t pointer = 0;
  // The pointer is little-endian, with the byte at +3 most significant. For example, bytes 10 20
  // 00 00 with a pointerBase of 0x1000 give 0x2010 - 0x1000 = 0x1010.
  for (int i = 3; i >= 0; --i) pointer = (pointer << 8) | flash.at(p.versionAddress + i);
  const uint32_t address = pointer - p.pointerBase;
  if (!flash.window().contains(address, p.versionLength)) return {};
  return characters(flash, address, p.versionLength);
}

// Steps the last digit that can move; a field without one stays as it is.
std::string stepped(std::string field, int step) {
  // Scans from the right and skips non-digits and digits at their limit. For Newer, "1.09" becomes
  // "1.19". For Older, "1.00" becomes "0.00".
  for (size_t i = field.size(); i-- > 0;) {
    const char c = field[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    if ((step < 0 && c > '0') || (step > 0 && c < '9')) {
      field[i] = static_cast<char>(c + step);
      return field;
    }
  }
  return field;
}

}  // namespace

void VersionReport::setOverride(int number, VersionOverride change) {
  overrides_[ProcessorTable::byNumber(number).number - 1] = std::move(change);
}

std::string VersionReport::stored(const Processor& p, const FlashStore& flash) {
  std::string field;
  switch (p.versionStorage) {
    case VersionStorage::Text:
      field = characters(flash, p.versionAddress, p.versionLength);
      break;
    case VersionStorage::Pointer:
      field = pointedTo(p, flash);
      break;
    case VersionStorage::WideDigits:
      field = wideDigits(flash, p.versionAddress);
      break;
  }
  // An empty field means erased or out-of-window flash.
  return field.empty() ? std::string(p.placeholder) : field;
}

std::string VersionReport::applied(const VersionOverride& change, std::string field) {
  switch (change.kind) {
    case VersionOverride::Kind::None:
      return field;
    case VersionOverride::Kind::Text:
      return change.text;
    case VersionOverride::Kind::Older:
      return stepped(field, -1);
    case VersionOverride::Kind::Newer:
      return stepped(field, +1);
    case VersionOverride::Kind::Malformed:
      field[kMalformedIndex] = '#';
      return field;
  }
  return field;
}

VersionReport::Block VersionReport::build(const FlashBank& flash) const {
  Block block;
  block.fill(' ');
  for (int number = 1; number <= ProcessorTable::kCount; ++number) {
    const Processor& p = ProcessorTable::byNumber(number);
    std::string field = applied(overrides_[number - 1], stored(p, flash.of(number)));
    // A Text override longer than the field is cut to versionLength.
    field.resize(p.versionLength, ' ');
    // Only processor 1's field takes the region letter, and only when one was set.
    if (number == 1 && region_ != 0) field[kRegionIndex] = region_;
    for (size_t i = 0; i < field.size(); ++i) block[p.blockOffset + i] = static_cast<uint8_t>(field[i]);
  }
  return block;
}

}  // namespace sim
