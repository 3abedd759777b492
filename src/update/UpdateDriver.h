#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discovery/RadioFinder.h"
#include "platform/InputWait.h"
#include "sequencer/Event.h"
#include "sequencer/SequencerState.h"
#include "sequencer/UnfinishedProcessors.h"
#include "serial/Deadline.h"
#include "update/RunOutcome.h"
#include "update/RunSummary.h"
#include "update/UpdateHistory.h"
#include "update/Screen.h"

class AppEnvironment;
class ByteChannel;
class UpdateSequencer;

// The update's outer logic that both front ends share: the radio search
// with its four attempts 3000 ms apart, the start of the sequencer once the
// radio is found, the search again after a processor whose writing makes
// the radio restart, the screen of each stage and the outcome of each run.
// A front end calls tick about once a millisecond on one thread, shows the
// screens it is told and ends the run as its outcome says.
class UpdateDriver {
 public:
  // What the driver tells its front end; every handler may be empty.
  struct Handlers {
    std::function<void(Screen)> screen;              // a stage of the run under way
    std::function<void(const RunOutcome&)> outcome;  // how the run ended
    std::function<void(Event)> event;                // every event of the sequencer
    std::function<void(SequencerState)> state;       // every change of its state
  };

  // The sequencer talks to the radio through `port`, which must outlive the
  // driver. `searchLibrary` names the device search library; `notice` hears
  // why the record of unfinished processors or the history of updates could
  // not be read or written. Each run that reached the radio adds its entry
  // to the history in `historyFile`; none keeps no history.
  UpdateDriver(AppEnvironment& environment, ByteChannel& port, Handlers handlers,
               const std::string& searchLibrary = RadioFinder::kLibraryFile,
               UnfinishedProcessors::NoticeHandler notice = {},
               std::optional<std::filesystem::path> historyFile = UpdateHistory::defaultFile());
  ~UpdateDriver();
  UpdateDriver(const UpdateDriver&) = delete;
  UpdateDriver& operator=(const UpdateDriver&) = delete;

  // One tick: the pending radio search, then one sequencer step.
  void tick();
  // Searches for the radio, the first attempt after `delayMs`.
  void startSearch(uint32_t delayMs);
  // Skips the search: the radio is on this port (1..256), which counts as
  // found as soon as its device exists. The user answers for the device.
  void useFixedPort(int port);
  // Something is under way: the sequencer works or a search is pending.
  bool busy() const;
  // The pause before the next tick, taken on the front end's pacing thread
  // through inputWait(): 10 ms while nothing is under way, 1 ms while a
  // search is pending, otherwise the sequencer's.
  platform::InputWait::Pause pauseAfterTick() const;
  platform::InputWait& inputWait();

  // The radio is told that nothing will be written; the run goes on to no
  // outcome (the versions were all a front end wanted).
  void releaseRadio();
  // The user left a question without writing: the radio is released and the
  // run ends declined.
  void decline();
  // The user stopped the run: a radio spoken to is released unless a
  // processor is being written, which the next run writes again.
  void interrupt();
  // The writing time of the update question in minutes, as text.
  std::string minutesText() const;
  // One line on why the port could not be opened, for the port-open screen.
  std::string openFailureText() const;
  // Where the last run's entry went, for a run that failed: empty when it
  // added none.
  std::string historyText() const;

  const UpdateSequencer& sequencer() const { return *sequencer_; }
  UpdateSequencer& sequencer() { return *sequencer_; }

 private:
  void pollRadioSearch();
  void pollSequencer();
  void reportState();
  void noteWriting(Event event);
  // -1 for none, 0 for several, else the port of the one radio.
  int32_t searchOnce();
  // The search ended without a radio; a run that waited for its radio to
  // come back ends with the port closed, so Retry works.
  void giveUp(RunOutcome::Kind kind);
  void finish(const RunOutcome& outcome);

  AppEnvironment& environment_;
  Handlers handlers_;
  std::unique_ptr<UpdateSequencer> sequencer_;
  std::unique_ptr<RadioFinder> radioFinder_;
  std::optional<int> fixedPort_;
  int searchTries_ = 0;
  Deadline searchDeadline_;
  std::optional<SequencerState> lastState_;
  std::optional<UpdateHistory> history_;
  RunSummary run_;
  bool historyKept_ = false;  // the last run's entry is in the history
};
