// The frame of the update: the window's interface, the step, failures and
// the table of state actions.
#include "sequencer/UpdateSequencer.h"

#include <chrono>

#include "sequencer/BootProtocol.h"
#include "sequencer/FrameEncoder.h"
#include "sequencer/MemoryImage.h"
#include "serial/SerialPort.h"

const UpdateSequencer::Action UpdateSequencer::kActions[] = {
    &UpdateSequencer::noAction,  // WaitEcho: never entered
    &UpdateSequencer::startUp,
    &UpdateSequencer::resetLink,
    &UpdateSequencer::standBy,
    &UpdateSequencer::stayIdle,
    &UpdateSequencer::awaitConfirmation,
    &UpdateSequencer::startUpdate,
    &UpdateSequencer::openPort,
    &UpdateSequencer::retryOpenPort,
    &UpdateSequencer::raiseLink,
    &UpdateSequencer::requestVersions,
    &UpdateSequencer::compareVersions,
    &UpdateSequencer::pickNextProcessor,
    &UpdateSequencer::loadImages,
    &UpdateSequencer::prepareSelection,
    &UpdateSequencer::selectProcessor,
    &UpdateSequencer::sendAccessCode,
    &UpdateSequencer::sendZeroProbe,
    &UpdateSequencer::awaitZeroProbe,
    &UpdateSequencer::sendInvertedProbe,
    &UpdateSequencer::awaitInvertedProbe,
    &UpdateSequencer::sendModelCode,
    &UpdateSequencer::awaitModelAccepted,
    &UpdateSequencer::sendVersionText,
    &UpdateSequencer::awaitVersionAccepted,
    &UpdateSequencer::sendLoaderLength,
    &UpdateSequencer::awaitLengthHigh,
    &UpdateSequencer::awaitLengthLow,
    &UpdateSequencer::sendLoaderBytes,
    &UpdateSequencer::awaitLoaderRunning,
    &UpdateSequencer::prepareFlash,
    &UpdateSequencer::awaitFlashPrepared,
    &UpdateSequencer::chooseWritePlan,
    &UpdateSequencer::startBootCompare,
    &UpdateSequencer::compareBootBlocks,
    &UpdateSequencer::writeBootBlocks,
    &UpdateSequencer::writeApplicationBlocks,
    &UpdateSequencer::sendChecksum,
    &UpdateSequencer::sendEndFrame,
    &UpdateSequencer::awaitRestart,
    &UpdateSequencer::noAction,  // AwaitReconnect: until start
    &UpdateSequencer::releaseBootLoader,
    &UpdateSequencer::finishUpdate,
};

UpdateSequencer::UpdateSequencer(UnfinishedProcessors::NoticeHandler notice,
                                 std::filesystem::path recordFile,
                                 std::optional<uint32_t> linkSeed)
    : port_(std::make_unique<SerialPort>()),
      link_(*port_),
      unfinished_(std::move(recordFile), std::move(notice)),
      encoder_(std::make_unique<FrameEncoder>()),
      random_(linkSeed.value_or(static_cast<uint32_t>(
          std::chrono::system_clock::now().time_since_epoch().count()))) {}

UpdateSequencer::~UpdateSequencer() = default;

// ---- Interface of the main window ----

Event UpdateSequencer::step() {
  switch (link_.checkEcho()) {
    case EchoLink::Echo::Clear:
      runState();
      break;
    case EchoLink::Echo::Waiting:
      failIfEchoLate();
      break;
    case EchoLink::Echo::Broken:
      failByState();
      break;
  }
  // A run that has already failed keeps the failure that ended it.
  if (state_ != SequencerState::Standby && port_->hasWriteError()) failByState();
  if (event_ != Event::None) {
    link_.forgetEcho();
    if (isFailureEvent(event_)) writing_ = false;
  }
  return event_;
}

void UpdateSequencer::clearEvent() { event_ = Event::None; }

SequencerState UpdateSequencer::state() const { return state_; }

bool UpdateSequencer::isIdle() const {
  return state_ == SequencerState::Standby || state_ == SequencerState::Idle ||
         state_ == SequencerState::AwaitConfirmation;
}

bool UpdateSequencer::betweenUpdates() const {
  switch (state_) {
    case SequencerState::WaitEcho:
    case SequencerState::StartUp:
    case SequencerState::ResetLink:
    case SequencerState::Standby:
    case SequencerState::Idle:
      return true;
    default:
      return false;
  }
}

int32_t UpdateSequencer::progress() const { return progress_; }

int32_t UpdateSequencer::totalSeconds() const { return totalSeconds_; }

Processor UpdateSequencer::target() const { return target_; }

bool UpdateSequencer::isWriting() const { return writing_; }

void UpdateSequencer::setPort(int32_t port) { portNumber_ = port; }

void UpdateSequencer::start() {
  if (state_ == SequencerState::AwaitReconnect) {
    state_ = SequencerState::StartUpdate;
    return;
  }
  // Only a start that answers the update question keeps the comparison.
  // After a failure, Standby and Idle forget it one step later; a start that
  // comes first must still begin with a fresh version block.
  if (state_ == SequencerState::Standby || state_ == SequencerState::Idle) versionsRead_ = false;
  state_ = SequencerState::StartUpdate;
  regionFlag_ = 0;
  if (!versionsRead_) {
    target_ = Processor::None;
    totalSeconds_ = 0;
  }
}

void UpdateSequencer::releaseRadio() {
  closePort();
  if (!port_->open(portNumber_, kPortSettings)) return;
  port_->setBaudRate(kLinkBaud);
  link_.flush();
  port_->send(&kLeaveBoot, 1);
  closePort();
}

void UpdateSequencer::abandonReconnect() {
  if (state_ != SequencerState::AwaitReconnect) return;
  closePort();
  writing_ = false;
  progress_ = 0;
  versionsRead_ = false;
  state_ = SequencerState::Standby;
}

const platform::SerialOpenError& UpdateSequencer::openError() const { return port_->openError(); }

void UpdateSequencer::setWireObserver(WireObserver* observer) { port_->setObserver(observer); }

// ---- Step frame ----

// An echo still missing when the reply time is up is a broken link, once
// the link is up; the final 0x06 need not come back, though.
void UpdateSequencer::failIfEchoLate() {
  if (state_ < SequencerState::RaiseLink || replyTimer_.remaining() != 0) return;
  if (state_ == SequencerState::Completed) {
    link_.forgetEcho();
  } else {
    failByState();
  }
}

namespace {

// States whose wait for the radio ends in a failure when the reply timer
// runs out.
bool failsOnTimeout(SequencerState state) {
  switch (state) {
    case SequencerState::SelectProcessor:
    case SequencerState::SendAccessCode:
    case SequencerState::AwaitZeroProbe:
    case SequencerState::AwaitInvertedProbe:
    case SequencerState::AwaitModelAccepted:
    case SequencerState::AwaitVersionAccepted:
    case SequencerState::AwaitLengthHigh:
    case SequencerState::AwaitLengthLow:
    case SequencerState::SendLoaderBytes:
    case SequencerState::AwaitLoaderRunning:
    case SequencerState::CompareBootBlocks:
    case SequencerState::WriteBootBlocks:
    case SequencerState::WriteApplicationBlocks:
    case SequencerState::SendChecksum:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A time-out counts only in a step that left the state unchanged, so a
// state that just moved on is never failed by the previous wait's timer.
void UpdateSequencer::runState() {
  const SequencerState before = state_;
  (this->*kActions[static_cast<size_t>(before)])();
  if (state_ != before) return;
  if (before == SequencerState::RequestVersions && replyTimer_.remaining() == 0) {
    event_ = Event::NoVersionBlock;
    state_ = SequencerState::Idle;
  } else if (failsOnTimeout(before) && replyTimer_.remaining() == 0) {
    failByState();
  }
}

void UpdateSequencer::failByState() {
  switch (state_) {
    case SequencerState::SelectProcessor:
    case SequencerState::SendAccessCode:
      fail(Event::NoBootAnswer);
      break;
    case SequencerState::AwaitZeroProbe:
    case SequencerState::AwaitInvertedProbe:
      fail(Event::LinkTestFailed);
      break;
    case SequencerState::AwaitModelAccepted:
      fail(Event::ModelNoAnswer);
      break;
    case SequencerState::AwaitVersionAccepted:
      fail(Event::VersionNoAnswer);
      break;
    case SequencerState::AwaitLengthHigh:
    case SequencerState::AwaitLengthLow:
    case SequencerState::SendLoaderBytes:
    case SequencerState::AwaitLoaderRunning:
      fail(Event::LoaderFailed);
      break;
    case SequencerState::ChooseWritePlan:
    case SequencerState::CompareBootBlocks:
    case SequencerState::WriteBootBlocks:
    case SequencerState::WriteApplicationBlocks:
    case SequencerState::SendChecksum:
      fail(Event::WriteFailed);
      break;
    case SequencerState::StartBootCompare:
      fail(Event::WriteSetupFailed);
      break;
    default:
      fail(Event::LinkError);
      break;
  }
}

void UpdateSequencer::fail(Event event) {
  event_ = event;
  state_ = SequencerState::Standby;
}

// The next byte of the radio's answer, when one has come: any byte but the
// wanted one fails the run with the given event.
EchoLink::Reply UpdateSequencer::takeReply(uint8_t wanted, Event refused) {
  const EchoLink::Reply reply = link_.takeReply(wanted);
  if (reply == EchoLink::Reply::Other) fail(refused);
  return reply;
}
