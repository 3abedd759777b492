// The connection phase of UpdateSequencer: the states between updates, the
// port, the version block and the choice of the next processor, and the end.
#include "sequencer/BootProtocol.h"
#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/UpdateSequencer.h"

namespace {

constexpr uint32_t kOpenRetryMs = 3000;  // pause before the single retry of the open

}  // namespace

// ---- Port and link ----

void UpdateSequencer::closePort() {
  if (!port_.isOpen()) return;
  port_.setDtrControl(ByteChannel::kLineDisable);
  port_.setRtsControl(ByteChannel::kLineDisable);
  port_.close();
}

// Opens at 9600 baud as the boot loader expects on connection, then moves
// to the link speed; the modem lines stay off until the link comes up.
bool UpdateSequencer::openAtBootSpeed() {
  port_.setDtrControl(ByteChannel::kLineDisable);
  port_.setRtsControl(ByteChannel::kLineDisable);
  if (!port_.open(portNumber_, kPortSettings)) return false;
  link_.flush();
  port_.setBaudRate(kLinkBaud);
  link_.flush();
  return true;
}

void UpdateSequencer::linkUp() {
  port_.setDtrControl(ByteChannel::kLineEnable);
  port_.setRtsControl(ByteChannel::kLineEnable);
  port_.setBaudRate(kLinkBaud);
  link_.flush();
  link_.forgetEcho();
}

// ---- States between updates ----

void UpdateSequencer::noAction() {}

void UpdateSequencer::startUp() { state_ = SequencerState::ResetLink; }

void UpdateSequencer::resetLink() {
  closePort();
  progress_ = 0;
  state_ = SequencerState::Standby;
}

void UpdateSequencer::standBy() {
  closePort();
  state_ = SequencerState::Idle;
}

void UpdateSequencer::stayIdle() {
  versionsRead_ = false;
  closePort();
  progress_ = 0;
}

void UpdateSequencer::awaitConfirmation() {
  closePort();
  progress_ = 0;
}

// ---- States: connection and versions ----

// The MAIN CPU's run goes on over the port it was found on.
void UpdateSequencer::startUpdate() {
  if (target_ != Processor::MainCpu) closePort();
  state_ = SequencerState::OpenPort;
}

void UpdateSequencer::openPort() {
  if (openAtBootSpeed()) {
    state_ = SequencerState::RaiseLink;
    return;
  }
  replyTimer_.start(kOpenRetryMs);
  state_ = SequencerState::RetryOpenPort;
}

void UpdateSequencer::retryOpenPort() {
  if (replyTimer_.remaining() != 0) return;
  if (openAtBootSpeed()) {
    state_ = SequencerState::RaiseLink;
  } else {
    fail(Event::PortOpenFailed, FailureRecord::Cause::PortNotOpened);
  }
}

void UpdateSequencer::raiseLink() {
  linkUp();
  link_.pollNow();
  replyTimer_.start(kReplyMs);
  state_ = SequencerState::RequestVersions;
}

// The block is taken only when exactly 36 bytes wait: more means the radio
// answered something else (or twice), which fails at once.
void UpdateSequencer::requestVersions() {
  using Cause = FailureRecord::Cause;
  const uint32_t waiting = port_.inCount();
  Cause cause = lateCause(Cause::NoAnswer);
  if (waiting == kVersionBlockSize) {
    if (port_.read(versionBlock_.data(), kVersionBlockSize) == kVersionBlockSize) {
      state_ = versionsRead_ ? SequencerState::PickNextProcessor : SequencerState::CompareVersions;
    } else {
      cause = lateCause(Cause::PortFailed);
      replyTimer_.start(0);
    }
  } else if (waiting > kVersionBlockSize) {
    cause = Cause::TooLong;
    replyTimer_.start(0);
  } else if (waiting == 0) {
    link_.pollRequest({&kVersionRequest, 1});
  }
  // Its own time-out: without a version block the run ends at rest.
  if (state_ == SequencerState::RequestVersions && replyTimer_.remaining() == 0) {
    recordFailure(Event::NoVersionBlock, cause);
    state_ = SequencerState::Idle;
  }
}

// One older or blank target asks for an update even when others are newer;
// only when every differing target is newer is it a downgrade. A target cut
// short counts as older whatever it reports: its version may have been
// written before the rest of it.
void UpdateSequencer::compareVersions() {
  enum { kSame, kNewer, kOlder } decision = kSame;
  bool malformed = false;
  uint8_t mainRegion = 0;
  for (const TargetInfo& info : kTargets) {
    const Processor p = info.target;
    int32_t result = compareTarget(versionBlock_, p, regionFlag_, malformed);
    if (malformed) break;
    if (p == Processor::MainCpu) mainRegion = regionFlag_;
    if (p == Processor::SubCpu && regionFlag_ != mainRegion) break;
    if (unfinished_.contains(p)) result = -1;
    if (result == 0) continue;
    totalSeconds_ += info.timeWeightSeconds;
    if (result < 0) {
      decision = kOlder;
    } else if (decision == kSame) {
      decision = kNewer;
    }
  }
  if (malformed || regionFlag_ != 0 || regionFlag_ != mainRegion) return refuseUpdate();
  versionsRead_ = true;
  if (decision == kSame) {
    state_ = SequencerState::ReleaseBootLoader;
    return;
  }
  event_ = decision == kNewer ? Event::ConfirmDowngrade : Event::ConfirmUpdate;
  state_ = SequencerState::AwaitConfirmation;
}

void UpdateSequencer::refuseUpdate() {
  target_ = Processor::Refused;
  recordFailure(Event::CannotUpdate, FailureRecord::Cause::RadioRefused);
  state_ = SequencerState::ReleaseBootLoader;
}

// The first processor whose version differs or whose writing was cut short
// (None when every one is up to date), stopping at a malformed block or a
// variant that may not be updated.
Processor UpdateSequencer::firstDifferingTarget(bool& malformed) {
  for (const Processor p : kProcessors) {
    const int32_t result = compareTarget(versionBlock_, p, regionFlag_, malformed);
    if (malformed || regionFlag_ != 0 || result != 0 || unfinished_.contains(p)) return p;
  }
  return Processor::None;
}

void UpdateSequencer::pickNextProcessor() {
  bool malformed = false;
  const Processor next = firstDifferingTarget(malformed);
  if (malformed) {
    target_ = next;
    recordFailure(Event::BadVersionBlock, FailureRecord::Cause::MalformedVersion);
    state_ = SequencerState::Idle;
  } else if (regionFlag_ != 0) {
    refuseUpdate();
  } else if (next == Processor::None) {
    state_ = SequencerState::ReleaseBootLoader;
  } else if (next > target_) {
    // Recorded before its writing is announced and long before any byte
    // that can change its flash; the file is flushed to the disk here,
    // which may take a moment. Without a record the next run could read, a
    // processor cut short would pass for written: the radio is released
    // untouched instead.
    if (!unfinished_.add(next)) return refuseUpdate();
    target_ = next;
    state_ = SequencerState::LoadImages;
    // The MAIN CPU's event waits for the radio's first answer
    // (SequencerState::SelectProcessor).
    if (next != Processor::MainCpu) {
      event_ = writingEvent(next);
      progress_ = 0;
    }
  } else {
    // The target just written still differs: writing did not take.
    recordFailure(Event::LoaderFailed, FailureRecord::Cause::StillDiffers);
    state_ = SequencerState::Idle;
  }
}

// Images the program carries cannot fail to load unless the program itself
// is damaged; that ends the run as a failed update of this processor.
void UpdateSequencer::loadImages() {
  const TargetInfo* info = findTarget(target_);
  if (info == nullptr || !loadTargetImages(*info, loader_, firmware_)) {
    fail(Event::LoaderFailed, FailureRecord::Cause::DamagedFirmware);
    return;
  }
  targetInfo_ = *info;
  blockBuffer_.assign(targetInfo_.blockSize, 0);
  state_ = SequencerState::PrepareSelection;
}

// ---- States: the end ----

void UpdateSequencer::releaseBootLoader() {
  link_.send(kLeaveBoot);
  state_ = SequencerState::Completed;
}

void UpdateSequencer::finishUpdate() {
  writing_ = false;
  state_ = SequencerState::Idle;
  event_ = Event::Finished;
}
