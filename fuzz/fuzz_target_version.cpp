// The radio's version block, the comparison of each processor's field with
// the carried firmware, and the versions table built from both. The input
// is the block, then a firmware image of its own for one processor: the
// bytes it holds and where (near the version text or its pointer, or
// anywhere).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/UnfinishedProcessors.h"
#include "update/VersionTable.h"

namespace {

using Block = std::array<uint8_t, kVersionBlockSize>;

// Enough room for a version text or its pointer wherever the input puts it.
constexpr uint32_t kSmallImageCapacity = 4096;
constexpr uint8_t kSubRegionOffset = 13;

// The carried firmware images, loaded once.
const MemoryImage& carriedImage(const TargetInfo& info) {
  static std::array<std::unique_ptr<MemoryImage>, kProcessorCount> images;
  std::unique_ptr<MemoryImage>& image = images[processorIndex(info.target)];
  if (!image) {
    const int32_t segment = info.firmwareSegment;
    image = loadSegmentImage(segment, kSegments[segment].length(), info.addressBase);
  }
  fuzzCheck(image != nullptr, "the carried firmware loads");
  return *image;
}

bool printable(const std::string& text) {
  for (const char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

void checkVersionTable(const Block& block) {
  static const UnfinishedProcessors none({}, nullptr);
  for (const VersionRow& row : versionTable(block, none)) {
    const TargetInfo& info = *findTarget(row.processor);
    fuzzCheck(printable(row.inRadio) && printable(row.carried), "versions show as printable text");
    fuzzCheck(row.carried == carriedVersionText(info), "the carried version of the processor");
    const bool excludedVariant = row.processor == Processor::SubCpu && block[kSubRegionOffset] == 'J';
    if (row.verdict == Verdict::Same && !excludedVariant) {
      fuzzCheck(row.inRadio == row.carried, "the same version reads the same");
    }
    if (row.verdict == Verdict::Older || row.verdict == Verdict::Newer) {
      fuzzCheck(row.inRadio != row.carried, "a different version reads differently");
    }
  }
}

void checkComparison(const Block& block, const TargetInfo& info) {
  uint8_t regionFlag = 0;
  bool malformed = false;
  const int32_t result = compareTarget(block, info.target, regionFlag, malformed);
  if (malformed) fuzzCheck(result == -1, "a malformed field counts as older");
  uint8_t regionFlagAgain = 0;
  bool malformedAgain = false;
  const int32_t again =
      compareTarget(block, info.target, regionFlagAgain, malformedAgain, carriedImage(info));
  fuzzCheck(again == result && regionFlagAgain == regionFlag && malformedAgain == malformed,
            "the embedded firmware and its loaded image compare alike");
}

// A firmware image with input bytes near where the processor's version
// text, or its pointer, is read from.
void checkOwnImage(const Block& block, FuzzedDataProvider& input) {
  const TargetInfo& info = kTargets[input.ConsumeIntegralInRange<size_t>(0, kProcessorCount - 1)];
  const int32_t at = input.ConsumeBool()
                         ? info.versionLocation + input.ConsumeIntegralInRange<int32_t>(-16, 16)
                         : input.ConsumeIntegral<int32_t>();
  const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(64);
  MemoryImage image(kSmallImageCapacity);
  if (uint8_t* room = image.reserve(at, static_cast<int32_t>(bytes.size()))) {
    std::copy(bytes.begin(), bytes.end(), room);
  }
  uint8_t text[kMaxVersionLength];
  fuzzCheck(readImageVersion(image, info, text) == info.versionLength, "the whole version text is read");
  uint8_t regionFlag = 0;
  bool malformed = false;
  const int32_t result = compareTarget(block, info.target, regionFlag, malformed, image);
  if (malformed) fuzzCheck(result == -1, "a malformed field counts as older");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Block block;
  block.fill(' ');
  const std::vector<uint8_t> given = input.ConsumeBytes<uint8_t>(kVersionBlockSize);
  std::copy(given.begin(), given.end(), block.begin());
  for (const TargetInfo& info : kTargets) {
    checkComparison(block, info);
  }
  checkVersionTable(block);
  checkOwnImage(block, input);
  return 0;
}
