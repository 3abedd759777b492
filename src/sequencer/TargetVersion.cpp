#include "sequencer/TargetVersion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "sequencer/EmbeddedFirmware.h"

namespace {

constexpr int32_t kMainRegionOffset = 5;
constexpr int32_t kSubRegionOffset = 13;
// Second 'X' that marks a MAIN CPU field still holding its placeholder.
constexpr int32_t kMainPlaceholderOffset = 6;

bool isVersionCharacter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == ' ';
}

// Applies the region letter of the MAIN CPU and the SUB CPU; false when it
// is not one the radio may report.
bool checkRegion(std::span<const uint8_t, kVersionBlockSize> block, Processor target,
                 uint8_t& regionFlag) {
  if (target != Processor::MainCpu && target != Processor::SubCpu) return true;
  const uint8_t letter =
      block[target == Processor::MainCpu ? kMainRegionOffset : kSubRegionOffset];
  if (letter == 'A' || letter == 'E') {
    regionFlag = 0;
  } else if (letter == 'J') {
    regionFlag = 1;
  } else if (target == Processor::SubCpu && letter == 'X') {
    if (block[kMainPlaceholderOffset] != 'X') regionFlag = 0;
  } else {
    return false;
  }
  return true;
}

// The DV DSP reports "c0 c1 c2 c3 c4 c5 c6 c7" for the text "c1.c2c3-c4c5c6c7",
// which its image holds as big-endian UTF-16; c0 is not part of it.
int32_t dvFieldAsImageText(const uint8_t* field, uint8_t (&out)[kMaxVersionLength]) {
  const uint8_t text[] = {field[1], '.', field[2], field[3], '-',
                          field[4], field[5], field[6], field[7]};
  for (size_t i = 0; i < sizeof text; ++i) {
    out[2 * i] = 0;
    out[2 * i + 1] = text[i];
  }
  return static_cast<int32_t>(2 * sizeof text);
}

// The rules that need no firmware: region letter, allowed characters, the
// excluded variant of the SUB CPU and the placeholder. True when they decide.
bool decidedByField(std::span<const uint8_t, kVersionBlockSize> block, const TargetInfo& info,
                    uint8_t& regionFlag, bool& malformed, int32_t& result) {
  const uint8_t* field = block.data() + info.blockOffset;
  bool wellFormed = checkRegion(block, info.target, regionFlag);
  for (int32_t i = 0; i < info.blockLength; ++i) {
    wellFormed = wellFormed && isVersionCharacter(field[i]);
  }
  if (!wellFormed) {
    malformed = true;
    result = -1;
    return true;
  }
  if (info.target == Processor::SubCpu && regionFlag != 0) {
    result = 0;
    return true;
  }
  if (std::memcmp(field, info.placeholder, info.blockLength) == 0) {
    result = -1;  // no firmware in the processor counts as older
    return true;
  }
  return false;
}

// A version text as an image holds it.
struct VersionText {
  uint8_t bytes[kMaxVersionLength]{};
  int32_t length = 0;
};

// Byte by byte, unsigned: the difference at the first byte that differs.
int32_t compareWithText(const uint8_t* field, const TargetInfo& info, const VersionText& carried) {
  uint8_t reported[kMaxVersionLength];
  int32_t length = info.blockLength;
  if (info.target == Processor::DvDsp) {
    length = dvFieldAsImageText(field, reported);
  } else {
    std::memcpy(reported, field, length);
  }
  length = std::min(length, carried.length);
  for (int32_t i = 0; i < length; ++i) {
    if (reported[i] != carried.bytes[i]) return int32_t{reported[i]} - int32_t{carried.bytes[i]};
  }
  return 0;
}

// The carried firmware's version text of each processor, none where its
// record cannot be read. Read once: the firmware the program carries never
// changes while it runs, and every comparison would otherwise unpack a
// whole segment for a few bytes.
const std::optional<VersionText>& carriedVersion(const TargetInfo& info) {
  static const auto versions = [] {
    std::array<std::optional<VersionText>, kProcessorCount> read;
    for (const TargetInfo& target : kTargets) {
      // Only the version text is read, and every address outside the
      // segment reads as fill whatever the capacity, so the segment's own
      // length is enough for this throw-away image.
      const int32_t segment = target.firmwareSegment;
      const auto firmware = loadSegmentImage(segment, kSegments[segment].length(), target.addressBase);
      if (!firmware) continue;
      VersionText& text = read[processorIndex(target.target)].emplace();
      text.length = readImageVersion(*firmware, target, text.bytes);
    }
    return read;
  }();
  return versions[processorIndex(info.target)];
}

}  // namespace

int32_t readImageVersion(const MemoryImage& firmware, const TargetInfo& target,
                         uint8_t (&out)[kMaxVersionLength]) {
  const int32_t length = std::clamp(target.versionLength, 0, kMaxVersionLength);
  int64_t at = target.versionLocation;
  if (target.versionViaPointer) {
    uint8_t pointer[4];
    firmware.read(target.versionLocation, 4, pointer);
    const uint32_t value = uint32_t{pointer[0]} | uint32_t{pointer[1]} << 8 |
                           uint32_t{pointer[2]} << 16 | uint32_t{pointer[3]} << 24;
    at = int64_t{value} - target.addressBase;
  }
  if (at < 0 || at > std::numeric_limits<int32_t>::max()) {
    std::memset(out, firmware.fillByte(), length);  // nothing can be written there
  } else {
    firmware.read(static_cast<int32_t>(at), length, out);
  }
  return length;
}

int32_t compareTarget(std::span<const uint8_t, kVersionBlockSize> block, Processor target,
                      uint8_t& regionFlag, bool& malformed, const MemoryImage& firmware) {
  const TargetInfo* info = findTarget(target);
  int32_t result = 0;
  if (info == nullptr || decidedByField(block, *info, regionFlag, malformed, result)) {
    return result;
  }
  VersionText carried;
  carried.length = readImageVersion(firmware, *info, carried.bytes);
  return compareWithText(block.data() + info->blockOffset, *info, carried);
}

int32_t compareTarget(std::span<const uint8_t, kVersionBlockSize> block, Processor target,
                      uint8_t& regionFlag, bool& malformed) {
  const TargetInfo* info = findTarget(target);
  int32_t result = 0;
  if (info == nullptr || decidedByField(block, *info, regionFlag, malformed, result)) {
    return result;
  }
  // Unreadable firmware proves nothing about the radio: counting it as equal
  // would let a skipped processor end in "no update needed" or "completed".
  // As older it leads to the target loading, which fails before anything is
  // sent to the radio and says so.
  const std::optional<VersionText>& carried = carriedVersion(*info);
  if (!carried) return -1;
  return compareWithText(block.data() + info->blockOffset, *info, *carried);
}

namespace {

// Text from version bytes; the zero bytes of UTF-16 are left out.
std::string readableText(const uint8_t* bytes, int32_t length) {
  std::string text;
  for (int32_t i = 0; i < length; ++i) {
    if (bytes[i] == 0) continue;
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
  }
  return text;
}

}  // namespace

std::string reportedVersionText(std::span<const uint8_t, kVersionBlockSize> block, const TargetInfo& target) {
  const uint8_t* field = block.data() + target.blockOffset;
  // A DV DSP without firmware reports blanks: shown as blanks, not as the
  // separators of a version around them.
  const bool blank = std::all_of(field, field + target.blockLength, [](uint8_t c) { return c == ' '; });
  if (target.target != Processor::DvDsp || blank) return readableText(field, target.blockLength);
  uint8_t text[kMaxVersionLength];
  return readableText(text, dvFieldAsImageText(field, text));
}

std::string carriedVersionText(const TargetInfo& target) {
  const std::optional<VersionText>& carried = carriedVersion(target);
  return carried ? readableText(carried->bytes, carried->length) : std::string();
}
