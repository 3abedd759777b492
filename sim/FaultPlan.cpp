/*
 * Implements name lookup of requests and the fault plan's bookkeeping: silence counters that each
 * call uses up one at a time, a list of frame faults found by processor and frame number, and the
 * inversion of one echoed byte.
 */
#include "sim/FaultPlan.h"

namespace sim {
namespace {

// Each name must sit at the enumerator's position, since both lookups index by the enum's value.
constexpr const char* kRequestNames[kRequestCount] = {
    "version", "select", "access", "zero", "link", "model",
    "verstring", "length", "loader", "ready", "checksum"};

}  // namespace

const char* requestName(Request request) { return kRequestNames[static_cast<size_t>(request)]; }

bool requestByName(const std::string& name, Request& request) {
  for (int i = 0; i < kRequestCount; ++i) {
    if (name == kRequestNames[i]) {
      request = static_cast<Request>(i);
      return true;
    }
  }
  return false;
}

// Any negative count becomes -1, which takeSilence never decrements.
void FaultPlan::silence(Request request, long times) { silent_[index(request)] = times < 0 ? -1 : times; }

void FaultPlan::frameFault(FrameFate fate, int target, long frame) {
  frames_.push_back({fate, target, frame});
}

// After silence(Access, 2) the first two calls return true and the count reaches 0; later calls
// return false. A count of -1 returns true every time.
bool FaultPlan::takeSilence(Request request) {
  long& left = silent_[index(request)];
  if (left == 0) return false;
  if (left > 0) --left;
  return true;
}

// The first matching fault wins; with none, the frame is answered.
FrameFate FaultPlan::frameFate(int target, long frame) const {
  for (const FrameFault& f : frames_)
    if (f.target == target && f.frame == frame) return f.fate;
  return FrameFate::Answer;
}

uint8_t FaultPlan::echoOf(uint8_t byte, uint64_t count) const {
  return count == wrongEchoAt ? static_cast<uint8_t>(~byte) : byte;
}

}  // namespace sim
