#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The requests the radio answers, as named on the command line.
enum class Request {
  Version,        // 0x05
  Select,         // selection byte
  Access,         // access code
  Zero,           // link test 0x00
  Link,           // link test byte
  Model,          // model code
  VersionString,  // version string
  Length,         // loader length
  Loader,         // loader bytes (0xAA when received)
  Ready,          // second 0xAA of the processors without a loader
  Checksum,       // check-sum answer
};
inline constexpr int kRequestCount = 11;

const char* requestName(Request request);
// False when the name is none of the requests.
bool requestByName(const std::string& name, Request& request);

// What the radio does with one frame.
enum class FrameFate { Answer, Nak, Silent, Vanish };

// The faults chosen on the command line. Each is deterministic: it hits the
// same byte, request or frame on every run.
class FaultPlan {
 public:
  bool noEcho = false;
  uint64_t wrongEchoAt = 0;  // 1-based count of bytes received; 0 = never
  int versionExtra = 0;      // bytes sent after the 36-byte version block
  bool noReturn = false;     // once gone, the radio never comes back
  bool wrongChecksum = false;

  // The first `times` such requests go unanswered; times < 0: all of them.
  void silence(Request request, long times);
  void refuse(Request request) { refused_[index(request)] = true; }
  // Frame `frame` (1-based) of every run of processor `target` meets `fate`.
  void frameFault(FrameFate fate, int target, long frame);

  // True when this request is to go unanswered; uses up one count.
  bool takeSilence(Request request);
  bool refuses(Request request) const { return refused_[index(request)]; }
  FrameFate frameFate(int target, long frame) const;
  // The echo of the byte received as number `count` (1-based).
  uint8_t echoOf(uint8_t byte, uint64_t count) const;

 private:
  struct FrameFault {
    FrameFate fate;
    int target;
    long frame;
  };
  static size_t index(Request request) { return static_cast<size_t>(request); }

  std::array<long, kRequestCount> silent_{};
  std::array<bool, kRequestCount> refused_{};
  std::vector<FrameFault> frames_;
};

}  // namespace sim
