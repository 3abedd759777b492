/*
 * Drives one session with the radio for the command line. The UpdateDriver reports screens, events
 * and the outcome through handlers set up in the constructor, and run polls the driver in a loop
 * that also handles Ctrl-C, answers questions and reports progress. The screen handler only notes
 * a question, which the loop then answers outside the driver's call. The session also observes the
 * wire: it counts the bytes sent for progress and passes them to the trace when there is one.
 * onOutcome sets the exit code, and once the driver is idle the loop ends.
 */
#include "cli/UpdateSession.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "sequencer/UpdateSequencer.h"
#include "update/ScreenText.h"
#include "update/VersionTable.h"
#include "update/WireTrace.h"

namespace {

constexpr uint32_t kFirstSearchMs = 0;
constexpr uint32_t kSearchBeforeWritingMs = 50;
constexpr auto kSecondInterruptWithin = std::chrono::seconds(3);

constexpr const char* kWritingWarning =
    "A processor is being written; press Ctrl-C again within 3 s to stop: the next run resumes.";

}  // namespace

UpdateSession::UpdateSession(const CommandLine& line, int port, Reporter& reporter, AppEnvironment& environment,
                             WireTrace* trace)
    : line_(line), reporter_(reporter), trace_(trace) {
  UpdateDriver::Handlers handlers;
  handlers.screen = [this](Screen screen) { onScreen(screen); };
  handlers.outcome = [this](const RunOutcome& outcome) { onOutcome(outcome); };
  handlers.event = [this](Event event) { onEvent(event); };
  // State changes are only ever traced, so without a trace no state handler is set.
  if (trace_ != nullptr) handlers.state = [this](SequencerState state) { trace_->stateChanged(state); };
  // Reading the versions writes nothing: it is no update to keep.
  std::optional<std::filesystem::path> history;
  if (line.command == CommandLine::Command::Update) history = UpdateHistory::defaultFile();
  driver_ = std::make_unique<UpdateDriver>(environment, port_, std::move(handlers), RadioFinder::kLibraryFile,
                                           [this](const std::string& notice) { reporter_.warning(notice); },
                                           std::move(history));
  driver_->sequencer().setWireObserver(this);
  // A port above 0 replaces the search with that port; 0 keeps the search.
  if (port > 0) driver_->useFixedPort(port);
}

// The observer is removed before the session goes, so the sequencer keeps no pointer to it
// afterwards.
UpdateSession::~UpdateSession() { driver_->sequencer().setWireObserver(nullptr); }

void UpdateSession::bytesSent(std::span<const uint8_t> bytes) {
  bytesSent_ += bytes.size();
  if (trace_ != nullptr) trace_->bytesSent(bytes);
}

void UpdateSession::bytesReceived(std::span<const uint8_t> bytes) {
  if (trace_ != nullptr) trace_->bytesReceived(bytes);
}

ExitCode UpdateSession::run() {
  reporter_.screen(Screen::Searching, screenLines(Screen::Searching), false);
  driver_->startSearch(kFirstSearchMs);
  // The loop goes on after the outcome while the driver is still busy, so the driver finishes its
  // work before run returns.
  while (!exitCode_ || driver_->busy()) {
    driver_->tick();
    if (handleInterrupts()) break;
    if (question_) {
      const Screen question = *question_;
      // The question is cleared before answer runs, because answer may set it again to ask the
      // update question after a downgrade.
      question_.reset();
      answer(question);
    }
    reportProgress();
    // Queued Qt events are delivered here, since this loop never enters a Qt event loop of its
    // own.
    QCoreApplication::processEvents();
    driver_->inputWait().pause(driver_->pauseAfterTick());
  }
  reporter_.endLine();
  return *exitCode_;
}

void UpdateSession::onEvent(Event event) {
  // The failure record is fetched only for failure events, so the reporter and the trace get it
  // only then.
  const FailureRecord* failure = isFailureEvent(event) ? &driver_->sequencer().failure() : nullptr;
  if (trace_ != nullptr) {
    trace_->event(event);
    if (failure != nullptr) trace_->failure(*failure);
  }
  reporter_.event(event, driver_->sequencer().target(), failure);
}

void UpdateSession::onScreen(Screen screen) {
  // A question is only noted here; run answers it on its next pass.
  if (screen == Screen::UpdateQuestion || screen == Screen::DowngradeQuestion) {
    question_ = screen;
    return;
  }
  if (isWritingScreen(screen)) {
    // A writing screen restarts the clock, the byte count and the last progress, so speed and time
    // left are measured per processor.
    writingSince_ = std::chrono::steady_clock::now();
    bytesSent_ = 0;
    lastProgress_ = -1;
  }
  reporter_.screen(screen, screenLines(screen), false);
}

// The screen the window would end on, for its words; why the port could not
// be opened; the exit code.
void UpdateSession::onOutcome(const RunOutcome& outcome) {
  using Kind = RunOutcome::Kind;
  // For the versions command, the table is shown when the radio was read but the run ended before
  // any question: NotNeeded or CannotUpdate.
  if (line_.command == CommandLine::Command::Versions &&
      (outcome.kind == Kind::NotNeeded || outcome.kind == Kind::CannotUpdate))
    showVersions();
  const EventScreen shown = screenForOutcome(outcome);
  // The beep flag sends the screen to standard error as a failure.
  if (shown.screen) reporter_.screen(*shown.screen, screenLines(*shown.screen), shown.beep);
  if (outcome.kind == Kind::PortNotOpened) {
    const std::string why = driver_->openFailureText();
    if (!why.empty()) reporter_.warning(why);
  }
  const std::string history = driver_->historyText();
  // The history note is shown only with an outcome that beeps.
  if (shown.beep && !history.empty()) reporter_.warning(history);
  exitCode_ = exitCodeFor(outcome.kind);
}

void UpdateSession::showVersions() {
  const UpdateSequencer& sequencer = driver_->sequencer();
  reporter_.versions(versionTable(sequencer.versionBlock(), sequencer.unfinished()));
}

void UpdateSession::answer(Screen question) {
  // For the versions command, a question means the versions were read. The radio is released and
  // the run counts as completed, without showing the question.
  if (line_.command == CommandLine::Command::Versions) {
    showVersions();
    driver_->releaseRadio();
    exitCode_ = ExitCode::Completed;
    return;
  }
  const std::string minutes = driver_->minutesText();
  // Only the update question carries the minutes.
  reporter_.screen(question, screenLines(question, question == Screen::UpdateQuestion ? &minutes : nullptr),
                   false);
  // With --yes, a downgrade question is declined unless --downgrade was also given.
  if (line_.yes && question == Screen::DowngradeQuestion && !line_.downgrade)
    return decline("The radio's firmware is newer; --downgrade writes the older firmware.");
  if (!line_.yes && !isatty(STDIN_FILENO))
    return decline("No terminal to answer on: --yes answers the question.");
  // Without --yes, any reply but yes declines, and so do the end of the input and a Ctrl-C.
  if (!line_.yes && !userSaysYes(question)) return decline("Nothing was written.");
  // A yes typed to the downgrade question leads to the update question on the next pass, so the
  // user answers both. With --yes, both count as answered.
  if (!line_.yes && question == Screen::DowngradeQuestion) {
    question_ = Screen::UpdateQuestion;  // as the window asks next
    return;
  }
  reporter_.screen(Screen::SearchingBeforeWriting, screenLines(Screen::SearchingBeforeWriting), false);
  driver_->startSearch(kSearchBeforeWritingMs);
}

bool UpdateSession::userSaysYes(Screen) {
  std::printf("Answer yes or no [y/N]: ");
  std::fflush(stdout);
  const std::optional<std::string> reply = interrupts_.readLine();
  if (!reply) return false;
  // Only these four exact replies count: "yes " and "YES" both decline.
  return reply == "y" || reply == "Y" || reply == "yes" || reply == "Yes";
}

void UpdateSession::decline(const std::string& why) {
  driver_->decline();
  reporter_.warning(why);
}

bool UpdateSession::handleInterrupts() {
  const int count = interrupts_.take();
  const bool terminated = interrupts_.terminated();
  if (count == 0 && !terminated) return false;
  const auto now = std::chrono::steady_clock::now();
  // When no processor is being written, any interrupt stops at once.
  if (!driver_->sequencer().isWriting()) {
    // A radio already spoken to is told that nothing will be written.
    driver_->interrupt();
    reporter_.warning("Interrupted; nothing more was written.");
    return true;
  }
  // SIGTERM asks to stop now, as a second Ctrl-C does.
  const bool second = terminated || count > 1 || (warnedAt_ && now - *warnedAt_ <= kSecondInterruptWithin);
  if (second) {
    driver_->interrupt();
    reporter_.warning("Stopped. The processor cut short is written again by the next run.");
    return true;
  }
  warnedAt_ = now;
  reporter_.warning(kWritingWarning);
  return false;
}

void UpdateSession::reportProgress() {
  const UpdateSequencer& sequencer = driver_->sequencer();
  // Progress is reported only when it changed, so idle passes print nothing.
  if (!sequencer.isWriting() || sequencer.progress() == lastProgress_) return;
  lastProgress_ = sequencer.progress();
  // The seconds count from this processor's writing screen, set in onScreen.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writingSince_).count();
  reporter_.progress(sequencer.target(), lastProgress_, bytesSent_, seconds);
}
