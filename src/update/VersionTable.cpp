/*
 * Builds the version table a front end shows: one row per entry of kTargets, in that order,
 * holding the processor, the version text read from the radio's block, the carried version text
 * and a verdict. judge decides the verdict by checks in a fixed order, so that a malformed block
 * outranks everything else and an unfinished processor outranks any version it reports.
 */
#include "update/VersionTable.h"

#include <cstring>

#include "sequencer/TargetVersion.h"
#include "sequencer/UnfinishedProcessors.h"

namespace {

Verdict judge(std::span<const uint8_t, kVersionBlockSize> block, const TargetInfo& info,
              const UnfinishedProcessors& unfinished) {
  uint8_t regionFlag = 0;
  bool malformed = false;
  // compareTarget must run first, because it is the call that sets malformed; its result is used
  // only when none of the checks below decides first.
  const int32_t result = compareTarget(block, info.target, regionFlag, malformed);
  if (malformed) return Verdict::Malformed;
  if (unfinished.contains(info.target)) return Verdict::Unfinished;
  // The placeholder bytes at the target's offset mean no firmware, even when the comparison gave
  // 0.
  if (std::memcmp(block.data() + info.blockOffset, info.placeholder, info.blockLength) == 0)
    return Verdict::NoFirmware;
  if (result == 0) return Verdict::Same;
  return result < 0 ? Verdict::Older : Verdict::Newer;
}

}  // namespace

const char* verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Same: return "same";
    case Verdict::Older: return "older";
    case Verdict::Newer: return "newer";
    case Verdict::NoFirmware: return "no firmware";
    case Verdict::Unfinished: return "unfinished";
    case Verdict::Malformed: return "malformed";
  }
  // Reached only by a value outside the six named verdicts.
  return "?";
}

std::vector<VersionRow> versionTable(std::span<const uint8_t, kVersionBlockSize> block,
                                     const UnfinishedProcessors& unfinished) {
  std::vector<VersionRow> rows;
  for (const TargetInfo& info : kTargets)
    rows.push_back({info.target, reportedVersionText(block, info), carriedVersionText(info),
                    judge(block, info, unfinished)});
  return rows;
}
