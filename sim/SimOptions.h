#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/FaultPlan.h"
#include "sim/VersionReport.h"

namespace sim {

// Bytes to put into a processor's flash before the radio starts.
struct FlashLoad {
  int processor = 0;
  std::string path;
  bool atStart = true;   // at the start of the flash window
  uint32_t address = 0;  // otherwise here (image address)
};

// Everything the command line chooses.
struct SimOptions {
  static constexpr int kDefaultRestartMs = 3000;
  static constexpr int kLineBaud = 38400;
  // The largest latency timer a USB serial bridge takes.
  static constexpr int kMaxLatencyMs = 255;

  int port = 1;
  std::string portDir;  // empty: $ZR5310_PORT_DIR
  std::string name = "ZR-5310 Boot A";
  int restartMs = kDefaultRestartMs;
  std::vector<FlashLoad> loads;
  std::string dumpDir;
  std::string logPath;
  std::string summaryPath;  // empty: stdout
  bool pace = false;
  // Bytes no radio should see (on a terminal that is not raw, or not
  // expected at the step) are counted but do not change the exit status.
  bool allowStray = false;
  int latencyMs = 0;  // a USB serial bridge's latency timer; 0 = no bridge
  int secondRadio = 0;  // port of a second matching radio, 0 = none
  FaultPlan faults;
  VersionReport report;

  enum class Parse { Run, Help, Error };
  // Reads argv; on Parse::Error `error` says what is wrong.
  static Parse parse(int argc, const char* const* argv, SimOptions& options, std::string& error);
  static const char* helpText();
};

}  // namespace sim
