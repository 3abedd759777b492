#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Descrambler.h"
#include "sim/FaultPlan.h"
#include "sim/FlashBank.h"
#include "sim/FlashLoader.h"
#include "sim/FrameDecoder.h"
#include "sim/ProcessorTable.h"
#include "sim/SimStats.h"
#include "sim/Trace.h"
#include "sim/VersionReport.h"

namespace sim {

// The radio's boot loader as the updater meets it: every byte echoed at once,
// the version block, the hand-shake, the loader, then the scrambled frames
// handed to the flash loader. It does no I/O: bytes go in, answers come out.
class BootMonitor {
 public:
  enum class Outcome {
    Continue,
    RestartStay,    // the processor restarted; the port stays
    RestartVanish,  // the processor restarted and takes the port with it
    Vanish,         // a fault: the port disappears now
  };

  static constexpr size_t kMaxLoader = 4096;  // the loaders are about 1 KB

  BootMonitor(FlashBank& flash, const VersionReport& report, FaultPlan& faults, SimStats& stats,
              Trace& trace);

  // One byte from the updater; the echo and any answer are appended to `out`.
  Outcome receive(uint8_t byte, std::vector<uint8_t>& out);
  // The updater closed the port: whatever was under way is dropped and the
  // radio waits in its boot menu again. The flash keeps what was written.
  void lineClosed();
  // Back to the boot menu after a restart or a return.
  void toMenu();
  // The last byte received completed a frame, and what was added to `out`
  // holds the radio's answer to it.
  bool answeredFrame() const { return answeredFrame_; }
  // The processor selected, for its counters; nullptr in the menu.
  const Processor* processor() const { return processor_; }

 private:
  enum class Stage {
    Menu, AccessCode, LinkZero, LinkByte, ModelCode, VersionString, LoaderLength, LoaderData, Frames
  };

  void menu(uint8_t byte, std::vector<uint8_t>& out);
  void accessCode(uint8_t byte, std::vector<uint8_t>& out);
  void linkZero(uint8_t byte, std::vector<uint8_t>& out);
  void linkByte(uint8_t byte, std::vector<uint8_t>& out);
  void modelCode(uint8_t byte, std::vector<uint8_t>& out);
  void versionString(uint8_t byte, std::vector<uint8_t>& out);
  void loaderLength(uint8_t byte, std::vector<uint8_t>& out);
  void loaderData(uint8_t byte, std::vector<uint8_t>& out);
  Outcome frames(uint8_t byte, std::vector<uint8_t>& out);

  bool modelAccepted(uint8_t code) const;
  bool versionAccepted() const;
  void startFrames(Request ready, std::vector<uint8_t>& out);
  void refuse(const char* what, std::vector<uint8_t>& out);
  void ignore(uint8_t byte);

  FlashBank& flash_;
  const VersionReport& report_;
  FaultPlan& faults_;
  SimStats& stats_;
  Trace& trace_;
  FlashLoader loader_;
  FrameDecoder decoder_;
  Descrambler descrambler_;

  Stage stage_ = Stage::Menu;
  const Processor* processor_ = nullptr;
  uint64_t received_ = 0;
  std::vector<uint8_t> collected_;  // access code, version string or loader length
  size_t sinceVerdict_ = 0;         // access code bytes since the last answer
  uint8_t link_ = 0;
  size_t loaderLength_ = 0;
  bool answeredFrame_ = false;
  size_t loaderReceived_ = 0;
  uint16_t loaderSum_ = 0;
};

}  // namespace sim
