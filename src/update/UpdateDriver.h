#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discovery/RadioFinder.h"
#include "sequencer/Event.h"
#include "sequencer/SequencerState.h"
#include "sequencer/UnfinishedProcessors.h"
#include "serial/Deadline.h"
#include "update/Screen.h"

class AppEnvironment;
class UpdateSequencer;

// The update's outer logic that both front ends share: the radio search
// with its four attempts 3000 ms apart, the start of the sequencer once the
// radio is found, the search again after a processor whose writing makes
// the radio restart, and the screen for each event. A front end calls tick
// about once a millisecond on one thread and shows the screens it is told.
class UpdateDriver {
 public:
  // What the driver tells its front end; every handler may be empty.
  struct Handlers {
    std::function<void(Screen, bool beep)> screen;  // show this screen (beep first)
    std::function<void(Event)> event;               // every event of the sequencer
    std::function<void(SequencerState)> state;      // every change of its state
  };

  // `searchLibrary` names the device search library; `notice` hears why the
  // record of unfinished processors could not be read or written.
  UpdateDriver(AppEnvironment& environment, Handlers handlers,
               const std::string& searchLibrary = RadioFinder::kLibraryFile,
               UnfinishedProcessors::NoticeHandler notice = {});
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

  // The user left a question without writing: the radio is released.
  void releaseRadio();
  // The writing time of the update question in minutes, as text.
  std::string minutesText() const;
  // One line on why the port could not be opened, for the port-open screen.
  std::string openFailureText() const;

  const UpdateSequencer& sequencer() const { return *sequencer_; }
  UpdateSequencer& sequencer() { return *sequencer_; }

 private:
  void pollRadioSearch();
  void pollSequencer();
  void reportState();
  // -1 for none, 0 for several, else the port of the one radio.
  int32_t searchOnce();
  // The search ended without a radio: the screen, and a run that waited for
  // its radio to come back ends with the port closed, so Retry works.
  void giveUp(Screen screen);
  void show(Screen screen, bool beep);

  AppEnvironment& environment_;
  Handlers handlers_;
  std::unique_ptr<UpdateSequencer> sequencer_;
  std::unique_ptr<RadioFinder> radioFinder_;
  std::optional<int> fixedPort_;
  int searchTries_ = 0;
  Deadline searchDeadline_;
  std::optional<SequencerState> lastState_;
};
