#include "update/UpdateDriver.h"

#include <filesystem>
#include <system_error>

#include "platform/OpenFailureDescription.h"
#include "platform/PortPath.h"
#include "sequencer/UpdateSequencer.h"
#include "update/AppEnvironment.h"
#include "update/EventScreen.h"

namespace {

constexpr int kSearchAttempts = 4;
constexpr uint32_t kSearchRetryMs = 3000;

}  // namespace

UpdateDriver::UpdateDriver(AppEnvironment& environment, Handlers handlers, const std::string& searchLibrary,
                           UnfinishedProcessors::NoticeHandler notice)
    : environment_(environment),
      handlers_(std::move(handlers)),
      sequencer_(std::make_unique<UpdateSequencer>(std::move(notice))),
      radioFinder_(std::make_unique<RadioFinder>(searchLibrary)) {}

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

void UpdateDriver::useFixedPort(int port) { fixedPort_ = port; }

bool UpdateDriver::busy() const { return !sequencer_->isIdle() || searchTries_ > 0; }

void UpdateDriver::releaseRadio() { sequencer_->releaseRadio(); }

std::string UpdateDriver::minutesText() const { return std::to_string((sequencer_->totalSeconds() + 79) / 60); }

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
    giveUp(Screen::SeveralRadios);
    return;
  }
  if (port < 0) {  // none yet
    if (--searchTries_ == 0)
      giveUp(Screen::RadioNotFound);
    else
      searchDeadline_.start(kSearchRetryMs);
    return;
  }
  searchTries_ = 0;
  // A number the environment would refuse would leave the sequencer on the
  // previous port, talking to whatever device sits there.
  if (port < environment_.getComMin() || port > environment_.getComMax()) {
    giveUp(Screen::PortOpenFailed);
    return;
  }
  environment_.setComPort(port);
  sequencer_->setPort(environment_.getComPort());
  sequencer_->start();
}

void UpdateDriver::giveUp(Screen screen) {
  sequencer_->abandonReconnect();
  show(screen, true);
}

void UpdateDriver::pollSequencer() {
  if (sequencer_->betweenUpdates()) sequencer_->setPort(environment_.getComPort());
  const Event event = sequencer_->step();
  if (event == Event::None) return;
  if (handlers_.event) handlers_.event(event);
  const EventScreen reaction = screenForEvent(event, sequencer_->target());
  if (reaction.screen) show(*reaction.screen, reaction.beep);
  if (reaction.searchAgain) startSearch(0);
  sequencer_->clearEvent();
}

void UpdateDriver::reportState() {
  const SequencerState now = sequencer_->state();
  if (lastState_ == now) return;
  lastState_ = now;
  if (handlers_.state) handlers_.state(now);
}

void UpdateDriver::show(Screen screen, bool beep) {
  if (handlers_.screen) handlers_.screen(screen, beep);
}
