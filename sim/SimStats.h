#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ProcessorTable.h"

namespace sim {

// What happened to one processor during the whole run.
struct ProcessorStats {
  uint64_t runs = 0;          // hand-shakes that reached the loader or frames
  uint64_t loaderBytes = 0;
  uint64_t compare = 0;       // frames by command
  uint64_t write = 0;
  uint64_t checksum = 0;
  uint64_t end = 0;
  uint64_t differ = 0;        // compare frames that found other bytes
  uint64_t nak = 0;           // failure bytes sent to frames
  uint64_t checksumOk = 0;
  uint64_t checksumBad = 0;
  // Each frame's exchange on a paced line: how long the radio waited for
  // the updater's next frame once its answer was out, and in all how late
  // its answers' last bytes went out.
  std::vector<uint64_t> frameWaitsUs;
  uint64_t answerLateUs = 0;
};

// The counters behind the one-line JSON summary written at exit.
struct SimStats {
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t versionRequests = 0;
  uint64_t releases = 0;      // 0x06 received
  uint64_t ignoredBytes = 0;  // bytes that fit no request
  // What no radio should ever see: bytes that came while the updater's
  // terminal was not raw at the link speed (a cooked terminal echoes the
  // radio's own bytes back to it), and bytes the radio did not expect at its
  // step (ignored, outside or inside a bad frame, sent while it restarts).
  uint64_t notRawBytes = 0;
  uint64_t unexpectedBytes = 0;
  uint64_t badFrames = 0;
  uint64_t lineCloses = 0;    // the updater closed the port
  uint64_t restarts = 0;      // end frames obeyed
  uint64_t vanishes = 0;      // times the port disappeared
  uint64_t returns = 0;       // times it came back
  std::array<ProcessorStats, ProcessorTable::kCount> processors{};

  ProcessorStats& of(int number) { return processors[ProcessorTable::byNumber(number).number - 1]; }

  std::string toJson(uint64_t elapsedMs) const;
  bool sawStrayBytes() const { return notRawBytes != 0 || unexpectedBytes != 0; }
};

}  // namespace sim
