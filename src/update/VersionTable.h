#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sequencer/Processor.h"
#include "sequencer/TargetTable.h"

class UnfinishedProcessors;

// How the radio's version of one processor stands to the carried one.
enum class Verdict { Same, Older, Newer, NoFirmware, Unfinished, Malformed };

// "same", "older", "newer", "no firmware", "unfinished", "malformed".
const char* verdictText(Verdict verdict);

struct VersionRow {
  Processor processor;
  std::string inRadio;
  std::string carried;
  Verdict verdict;
};

// One row per processor in update order. A processor cut short in an
// earlier run is unfinished whatever it reports: its version may have been
// written before the rest of it.
std::vector<VersionRow> versionTable(std::span<const uint8_t, kVersionBlockSize> block,
                                     const UnfinishedProcessors& unfinished);
