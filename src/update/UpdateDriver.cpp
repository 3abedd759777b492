#include "update/UpdateDriver.h"

#include <QDateTime>
#include <filesystem>
#include <system_error>

#include "platform/OpenFailureDescription.h"
#include "platform/PortPath.h"
#include "sequencer/UpdateSequencer.h"
#include "serial/TickClock.h"
#include "update/AppEnvironment.h"
#include "update/EventScreen.h"
#include "update/VersionTable.h"

namespace {

constexpr int kSearchAttempts = 4;
constexpr uint32_t kSearchRetryMs = 3000;
// While nothing is under way a tick changes nothing, and a thousand of them
// a second would keep a few percent of a core busy while the user reads.
constexpr std::chrono::milliseconds kQuietPause(10);

}  // namespace

UpdateDriver::UpdateDriver(AppEnvironment& environment, ByteChannel& port, Handlers handlers,
                           const std::string& searchLibrary, UnfinishedProcessors::NoticeHandler notice,
                           std::optional<std::filesystem::path> historyFile)
    : environment_(environment),
      handlers_(std::move(handlers)),
      sequencer_(std::make_unique<UpdateSequencer>(port, TickClock::system(), notice)),
      radioFinder_(std::make_unique<RadioFinder>(searchLibrary)) {
  if (historyFile) history_.emplace(std::move(*historyFile), std::move(notice));
}

UpdateDriver::~UpdateDriver() = default;

void UpdateDriver::tick() {
  pollRadioSearch();
  pollSequencer();
  reportState();
}

void UpdateDriver::startSearch(uint32_t delayMs) {
  searchDeadline_.start(delayMs);
  searchTries_ = kSearchAttempts;
}

platform::InputWait::Pause UpdateDriver::pauseAfterTick() const {
  if (!busy()) return {kQuietPause, std::nullopt};
  if (searchTries_ > 0) return {UpdateSequencer::kStepPause, std::nullopt};
  return sequencer_->pauseAfterStep();
}

platform::InputWait& UpdateDriver::inputWait() { return sequencer_->inputWait(); }

void UpdateDriver::useFixedPort(int port) { fixedPort_ = port; }

bool UpdateDriver::busy() const { return !sequencer_->isIdle() || searchTries_ > 0; }

void UpdateDriver::releaseRadio() { sequencer_->releaseRadio(); }

void UpdateDriver::decline() {
  sequencer_->releaseRadio();
  finish({RunOutcome::Kind::Declined, std::nullopt});
}

void UpdateDriver::interrupt() {
  if (!sequencer_->isWriting() && !sequencer_->betweenUpdates()) sequencer_->releaseRadio();
  searchTries_ = 0;
  finish({RunOutcome::Kind::Interrupted, std::nullopt});
}

std::string UpdateDriver::minutesText() const { return std::to_string((sequencer_->totalSeconds() + 79) / 60); }

std::string UpdateDriver::historyText() const {
  if (!historyKept_) return {};
  return "What happened is kept in the history of updates, " + history_->file().string() +
         " (zr5310-update history shows it): send it when you ask for help.";
}

std::string UpdateDriver::openFailureText() const {
  return platform::describeOpenFailure(platform::portDevicePath(environment_.getComPort()),
                                       sequencer_->openError());
}

int32_t UpdateDriver::searchOnce() {
  if (!fixedPort_) return radioFinder_->findSingleRadio();
  // A restarting radio is off the bus for a while: it is found when its
  // device is back.
  std::error_code error;
  return std::filesystem::exists(platform::portDevicePath(*fixedPort_), error) ? *fixedPort_ : -1;
}

void UpdateDriver::pollRadioSearch() {
  if (searchTries_ <= 0) return;
  if (searchDeadline_.remaining() > 0) return;
  const int32_t port = searchOnce();
  if (port == 0) {  // two or more radios
    searchTries_ = 0;
    giveUp(RunOutcome::Kind::SeveralRadios);
    return;
  }
  if (port < 0) {  // none yet
    if (--searchTries_ == 0)
      giveUp(sequencer_->state() == SequencerState::AwaitReconnect ? RunOutcome::Kind::RadioDidNotReturn
                                                                    : RunOutcome::Kind::RadioNotFound);
    else
      searchDeadline_.start(kSearchRetryMs);
    return;
  }
  searchTries_ = 0;
  // A number the environment would refuse would leave the sequencer on the
  // previous port, talking to whatever device sits there.
  if (port < environment_.getComMin() || port > environment_.getComMax()) {
    giveUp(RunOutcome::Kind::PortNotOpened);
    return;
  }
  environment_.setComPort(port);
  sequencer_->setPort(environment_.getComPort());
  sequencer_->start();
}

void UpdateDriver::giveUp(RunOutcome::Kind kind) {
  sequencer_->abandonReconnect();
  finish({kind, std::nullopt});
}

void UpdateDriver::pollSequencer() {
  if (sequencer_->betweenUpdates()) sequencer_->setPort(environment_.getComPort());
  const Event event = sequencer_->step();
  if (event == Event::None) return;
  if (handlers_.event) handlers_.event(event);
  noteWriting(event);
  if (const std::optional<RunOutcome> outcome = outcomeOfEvent(event, sequencer_->target(), sequencer_->failure())) {
    finish(*outcome);
  } else {
    const EventScreen reaction = screenForEvent(event, sequencer_->target());
    if (reaction.screen && handlers_.screen) handlers_.screen(*reaction.screen);
    if (reaction.searchAgain) startSearch(0);
  }
  sequencer_->clearEvent();
}

// A processor's writing is finished when the next begins, the radio
// restarts or the update ends; a failure cuts it short.
void UpdateDriver::noteWriting(Event event) {
  if (isWritingEvent(event))
    run_.writingBegan(writtenProcessor(event));
  else if (event == Event::ReconnectNeeded || event == Event::Finished)
    run_.writingEnded();
}

void UpdateDriver::reportState() {
  const SequencerState now = sequencer_->state();
  if (lastState_ == now) return;
  lastState_ = now;
  // A step does one state's work, so every state is seen here: the port has
  // just been opened, or the version block has just been read.
  if (now == SequencerState::RaiseLink) run_.reachedRadio();
  if (now == SequencerState::CompareVersions)
    run_.versionsRead(versionTable(sequencer_->versionBlock(), sequencer_->unfinished()));
  if (handlers_.state) handlers_.state(now);
}

// The run's entry goes into the history before the front end hears the
// outcome, so that a failed run can say where it is.
void UpdateDriver::finish(const RunOutcome& outcome) {
  historyKept_ = false;
  if (run_.hasReachedRadio() && history_)
    historyKept_ = history_->add(run_.entry(outcome, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
  run_ = {};
  if (handlers_.outcome) handlers_.outcome(outcome);
}
