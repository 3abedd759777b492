// The loader phase of UpdateSequencer: the processors with a boot area take
// a loader program, announced by its length and sent scrambled in bursts;
// the DSPs only confirm that they are ready.
#include <algorithm>
#include <span>

#include "sequencer/BootProtocol.h"
#include "sequencer/FrameEncoder.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/UpdateSequencer.h"

namespace {

// Loader bytes go out in bursts while the line has room: fewer than half the
// driver's transmit queue pending.
constexpr int32_t kLoaderBurst = 255;
constexpr uint32_t kLoaderRoom = ByteChannel::kOutQueueSize / 2;

// The loader is what prepares the boot area, so the two come together.
static_assert(std::ranges::all_of(kTargets, [](const TargetInfo& t) {
  return t.hasLoader() == t.hasBootArea();
}));

}  // namespace

void UpdateSequencer::sendLoaderLength() {
  replyTimer_.start(targetInfo_.connectTimeoutMs);
  loaderSent_ = 0;
  const int32_t length = loader_->length();
  const uint8_t bytes[2] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  link_.send(bytes);
  state_ = SequencerState::AwaitLengthHigh;
}

// The radio repeats the loader length, high byte first.
void UpdateSequencer::awaitLengthHigh() {
  const uint8_t high = static_cast<uint8_t>(loader_->length() >> 8);
  if (takeReply(high, Event::LoaderFailed) == EchoLink::Reply::Wanted) {
    state_ = SequencerState::AwaitLengthLow;
  }
}

void UpdateSequencer::awaitLengthLow() {
  const uint8_t low = static_cast<uint8_t>(loader_->length());
  if (takeReply(low, Event::LoaderFailed) == EchoLink::Reply::Wanted) {
    state_ = SequencerState::SendLoaderBytes;
  }
}

// Runs only when every earlier loader byte has come back, so the link
// expects no other echo than the burst's.
void UpdateSequencer::sendLoaderBytes() {
  const int32_t length = loader_->length();
  const bool room = port_.pendingCount() < kLoaderRoom && !port_.hasWriteError();
  const int32_t count = room ? std::min(kLoaderBurst, length - loaderSent_) : 0;
  if (count > 0) {
    uint8_t burst[kLoaderBurst];
    loader_->read(loader_->lowest() + loaderSent_, count, burst);
    encoder_->scramble(burst, count);
    link_.send(std::span<const uint8_t>(burst, count));
    loaderSent_ += count;
    if (loaderSent_ == length) state_ = SequencerState::AwaitLoaderRunning;
  }
  if (totalUnits_ > 0 && length > 0) {
    progress_ = (targetInfo_.loaderWeight * loaderSent_ / length + doneUnits_) * 255 / totalUnits_;
  }
}

void UpdateSequencer::awaitLoaderRunning() {
  if (takeReply(kAccepted, Event::LoaderFailed) == EchoLink::Reply::Wanted) {
    state_ = SequencerState::PrepareFlash;
  }
}
