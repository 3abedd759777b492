// The frame of the update: the window's interface, the step, failures and
// the table of state actions.
#include "sequencer/UpdateSequencer.h"

#include <chrono>
#include <iterator>
#include <ostream>

#include "sequencer/BootProtocol.h"
#include "sequencer/FrameEncoder.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/StateOrder.h"

namespace {

using S = SequencerState;
using E = Event;
using U = UpdateSequencer;
// How long the release byte's echo is waited for before the port closes.
constexpr std::chrono::milliseconds kReleaseEchoWait{200};
// Late: a reply still missing when the reply timer runs out fails the state.
constexpr bool kWaits = false;
constexpr bool kLate = true;

}  // namespace

constexpr UpdateSequencer::StateRule UpdateSequencer::kStates[] = {
    {S::WaitEcho, "WaitEcho", &U::noAction, kWaits, E::LinkError, ""},  // never entered
    {S::StartUp, "StartUp", &U::startUp, kWaits, E::LinkError, ""},
    {S::ResetLink, "ResetLink", &U::resetLink, kWaits, E::LinkError, ""},
    {S::Standby, "Standby", &U::standBy, kWaits, E::LinkError, ""},
    {S::Idle, "Idle", &U::stayIdle, kWaits, E::LinkError, ""},
    {S::AwaitConfirmation, "AwaitConfirmation", &U::awaitConfirmation, kWaits, E::LinkError, ""},
    {S::StartUpdate, "StartUpdate", &U::startUpdate, kWaits, E::LinkError, "opening the port"},
    {S::OpenPort, "OpenPort", &U::openPort, kWaits, E::LinkError, "opening the port"},
    {S::RetryOpenPort, "RetryOpenPort", &U::retryOpenPort, kWaits, E::LinkError,
     "opening the port"},
    {S::RaiseLink, "RaiseLink", &U::raiseLink, kWaits, E::LinkError, "reading the versions"},
    {S::RequestVersions, "RequestVersions", &U::requestVersions, kWaits, E::LinkError,
     "reading the versions"},  // its own time-out: no version block
    {S::CompareVersions, "CompareVersions", &U::compareVersions, kWaits, E::LinkError,
     "comparing the versions"},
    {S::PickNextProcessor, "PickNextProcessor", &U::pickNextProcessor, kWaits, E::LinkError,
     "choosing the next processor"},
    {S::LoadImages, "LoadImages", &U::loadImages, kWaits, E::LinkError,
     "reading the carried firmware"},
    {S::PrepareSelection, "PrepareSelection", &U::prepareSelection, kWaits, E::LinkError,
     "selecting the processor"},
    {S::SelectProcessor, "SelectProcessor", &U::selectProcessor, kLate, E::NoBootAnswer,
     "selecting the processor"},
    {S::SendAccessCode, "SendAccessCode", &U::sendAccessCode, kLate, E::NoBootAnswer,
     "giving the access code"},
    {S::SendZeroProbe, "SendZeroProbe", &U::sendZeroProbe, kWaits, E::LinkError,
     "testing the link"},
    {S::AwaitZeroProbe, "AwaitZeroProbe", &U::awaitZeroProbe, kLate, E::LinkTestFailed,
     "testing the link"},
    {S::SendInvertedProbe, "SendInvertedProbe", &U::sendInvertedProbe, kWaits, E::LinkError,
     "testing the link"},
    {S::AwaitInvertedProbe, "AwaitInvertedProbe", &U::awaitInvertedProbe, kLate, E::LinkTestFailed,
     "testing the link"},
    {S::SendModelCode, "SendModelCode", &U::sendModelCode, kWaits, E::LinkError,
     "sending the model code"},
    {S::AwaitModelAccepted, "AwaitModelAccepted", &U::awaitModelAccepted, kLate, E::ModelNoAnswer,
     "sending the model code"},
    {S::SendVersionText, "SendVersionText", &U::sendVersionText, kWaits, E::LinkError,
     "sending the version text"},
    {S::AwaitVersionAccepted, "AwaitVersionAccepted", &U::awaitVersionAccepted, kLate, E::VersionNoAnswer,
     "sending the version text"},
    {S::SendLoaderLength, "SendLoaderLength", &U::sendLoaderLength, kWaits, E::LinkError,
     "announcing the loader"},
    {S::AwaitLengthHigh, "AwaitLengthHigh", &U::awaitLengthHigh, kLate, E::LoaderFailed,
     "announcing the loader"},
    {S::AwaitLengthLow, "AwaitLengthLow", &U::awaitLengthLow, kLate, E::LoaderFailed,
     "announcing the loader"},
    {S::SendLoaderBytes, "SendLoaderBytes", &U::sendLoaderBytes, kLate, E::LoaderFailed,
     "sending the loader"},
    {S::AwaitLoaderRunning, "AwaitLoaderRunning", &U::awaitLoaderRunning, kLate, E::LoaderFailed,
     "starting the loader"},
    {S::PrepareFlash, "PrepareFlash", &U::prepareFlash, kWaits, E::LinkError,
     "preparing the flash"},
    {S::AwaitFlashPrepared, "AwaitFlashPrepared", &U::awaitFlashPrepared, kWaits, E::LinkError,
     "preparing the flash"},
    {S::ChooseWritePlan, "ChooseWritePlan", &U::chooseWritePlan, kWaits, E::WriteFailed,
     "preparing the flash"},
    {S::StartBootCompare, "StartBootCompare", &U::startBootCompare, kWaits, E::WriteSetupFailed,
     "preparing the flash"},
    {S::CompareBootBlocks, "CompareBootBlocks", &U::compareBootBlocks, kLate, E::WriteFailed,
     "comparing the boot area"},
    {S::WriteBootBlocks, "WriteBootBlocks", &U::writeBootBlocks, kLate, E::WriteFailed,
     "writing the boot area"},
    {S::WriteApplicationBlocks, "WriteApplicationBlocks", &U::writeApplicationBlocks, kLate, E::WriteFailed,
     "writing the firmware"},
    {S::SendChecksum, "SendChecksum", &U::sendChecksum, kLate, E::WriteFailed,
     "sending the check-sum"},
    {S::SendEndFrame, "SendEndFrame", &U::sendEndFrame, kWaits, E::LinkError, "ending the writing"},
    {S::AwaitRestart, "AwaitRestart", &U::awaitRestart, kWaits, E::LinkError,
     "waiting for the restart"},
    {S::AwaitReconnect, "AwaitReconnect", &U::noAction, kWaits, E::LinkError,
     "waiting for the radio"},  // until start
    {S::ReleaseBootLoader, "ReleaseBootLoader", &U::releaseBootLoader, kWaits, E::LinkError,
     "releasing the radio"},
    {S::Completed, "Completed", &U::finishUpdate, kWaits, E::LinkError, "releasing the radio"},
};


UpdateSequencer::UpdateSequencer(ByteChannel& port, TickClock& clock,
                                 UnfinishedProcessors::NoticeHandler notice,
                                 UnfinishedProcessors::Places record,
                                 std::optional<uint32_t> linkSeed)
    : port_(port),
      link_(port, clock),
      replyTimer_(clock),
      setupTimer_(clock),
      unfinished_(std::move(record), std::move(notice)),
      encoder_(std::make_unique<FrameEncoder>()),
      random_(linkSeed.value_or(static_cast<uint32_t>(
          std::chrono::system_clock::now().time_since_epoch().count()))) {}

UpdateSequencer::~UpdateSequencer() = default;

// ---- Interface of the main window ----

Event UpdateSequencer::step() {
  const SequencerState before = state_;
  runStep();
  stepMoved_ = state_ != before;
  return event_;
}

void UpdateSequencer::runStep() {
  endWaitIfPortGone();
  switch (link_.checkEcho()) {
    case EchoLink::Echo::Clear:
      runState();
      break;
    case EchoLink::Echo::Waiting:
      failIfEchoLate();
      break;
    case EchoLink::Echo::Broken:
      failOnBrokenEcho();
      break;
  }
  // A run that has already failed keeps the failure that ended it.
  if (state_ != SequencerState::Standby && port_.hasWriteError()) failOnWriteError();
  if (event_ != Event::None) {
    link_.forgetEcho();
    if (isFailureEvent(event_)) writing_ = false;
  }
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
  if (!port_.open(portNumber_, kPortSettings)) return;
  port_.setBaudRate(kLinkBaud);
  link_.flush();
  // The radio echoes the byte; the port lets go once the echo is in, so
  // that it never meets a terminal put back to its own settings.
  link_.send(kLeaveBoot);
  link_.awaitEcho(kReleaseEchoWait);
  link_.forgetEcho();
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

const platform::SerialOpenError& UpdateSequencer::openError() const { return port_.openError(); }

void UpdateSequencer::setWireObserver(WireObserver* observer) { port_.setObserver(observer); }

// ---- The state table ----

const UpdateSequencer::StateRule& UpdateSequencer::ruleOf(SequencerState state) {
  static_assert(oneRowEachStateInOrder(kStates), "one row a state, in the order of the states");
  return kStates[static_cast<size_t>(state)];
}

const char* UpdateSequencer::stateName(SequencerState state) {
  const auto index = static_cast<size_t>(state);
  return index < std::size(kStates) ? kStates[index].name : nullptr;
}

std::ostream& operator<<(std::ostream& out, SequencerState s) {
  if (const char* name = UpdateSequencer::stateName(s)) return out << "SequencerState::" << name;
  return out << "SequencerState(" << static_cast<int32_t>(s) << ")";
}

// ---- Step frame ----

// Nothing more comes from a port whose device went away: every wait ends
// at once, with the event its time-out would have given.
void UpdateSequencer::endWaitIfPortGone() {
  if (port_.wentAway()) replyTimer_.start(0);
}

FailureRecord::Cause UpdateSequencer::lateCause(FailureRecord::Cause otherwise) const {
  return port_.wentAway() ? FailureRecord::Cause::PortGone : otherwise;
}

// An echo still missing when the reply time is up is a broken link, once
// the link is up; the final 0x06 need not come back, though.
void UpdateSequencer::failIfEchoLate() {
  if (state_ < SequencerState::RaiseLink || replyTimer_.remaining() != 0) return;
  if (state_ == SequencerState::Completed) {
    link_.forgetEcho();
  } else {
    failByState(lateCause(FailureRecord::Cause::EchoMissing));
  }
}

void UpdateSequencer::failOnBrokenEcho() {
  const EchoLink::Mismatch& mismatch = link_.mismatch();
  if (!mismatch.came) {
    failByState(lateCause(FailureRecord::Cause::PortFailed));
    return;
  }
  failByState(FailureRecord::Cause::EchoChanged);
  failure_.expected = mismatch.sent;
  failure_.came = mismatch.came;
}

void UpdateSequencer::failOnWriteError() {
  failByState(lateCause(FailureRecord::Cause::PortFailed));
}

// A time-out counts only in a step that left the state unchanged, so a
// state that just moved on is never failed by the previous wait's timer.
void UpdateSequencer::runState() {
  const StateRule& rule = ruleOf(state_);
  (this->*rule.action)();
  if (state_ == rule.state && rule.lateReplyFails && replyTimer_.remaining() == 0)
    failByState(lateCause(FailureRecord::Cause::NoAnswer));
}

void UpdateSequencer::failByState(FailureRecord::Cause cause) { fail(ruleOf(state_).failure, cause); }

void UpdateSequencer::fail(Event event, FailureRecord::Cause cause) {
  recordFailure(event, cause);
  state_ = SequencerState::Standby;
}

void UpdateSequencer::recordFailure(Event event, FailureRecord::Cause cause) {
  using Cause = FailureRecord::Cause;
  event_ = event;
  failure_ = {};
  failure_.event = event;
  failure_.state = state_;
  failure_.processor = target_;
  failure_.activity = ruleOf(state_).doing;
  failure_.cause = cause;
  if (state_ >= SequencerState::CompareBootBlocks && state_ <= SequencerState::SendChecksum) {
    failure_.frame = frame_;
    failure_.address = frameAddress_;
  }
  if (awaitedIn_ == state_) failure_.expected = awaited_;
  if (cause == Cause::NoAnswer || cause == Cause::EchoMissing) failure_.waitedMs = replyTimer_.durationMs();
  if (cause == Cause::PortGone || cause == Cause::PortFailed) failure_.systemError = port_.ioError();
  if (cause == Cause::PortNotOpened) failure_.systemError = port_.openError().cause;
}

// The next byte of the radio's answer, when one has come: any byte but the
// wanted one fails the run with the given event.
EchoLink::Reply UpdateSequencer::takeReply(uint8_t wanted, Event refused) {
  awaited_ = wanted;
  awaitedIn_ = state_;
  const EchoLink::Reply reply = link_.takeReply(wanted);
  if (reply == EchoLink::Reply::Other) {
    fail(refused, FailureRecord::Cause::WrongAnswer);
    failure_.came = link_.lastRead();
  }
  return reply;
}

// Whether the wanted byte has come; other bytes are dropped.
bool UpdateSequencer::readUntil(uint8_t wanted) {
  awaited_ = wanted;
  awaitedIn_ = state_;
  return link_.readUntil(wanted);
}

void UpdateSequencer::awaitFrame(FailureRecord::Frame frame, std::optional<uint32_t> address) {
  frame_ = frame;
  frameAddress_ = address;
}
