#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <random>
#include <vector>

#include "sequencer/EchoLink.h"
#include "sequencer/Event.h"
#include "sequencer/FailureRecord.h"
#include "sequencer/Processor.h"
#include "sequencer/SequencerState.h"
#include "sequencer/TargetTable.h"
#include "sequencer/UnfinishedProcessors.h"
#include "sequencer/WritePlan.h"
#include "platform/SerialDevice.h"
#include "serial/ByteChannel.h"
#include "serial/Deadline.h"
#include "serial/TickClock.h"
#include "serial/WireObserver.h"

class MemoryImage;
class FrameEncoder;

// The firmware update of the radio as a state machine. The main window calls
// step about once a millisecond on its own thread; each step does at most one
// state's work and returns at once. The only pauses are the 100 ms input
// flushes when the port is opened and when a version read, a target run or
// its flash writing begins. The sequencer shows nothing itself: it reports
// through events, progress and the target.
//
// The state actions are defined by phase: the connection, the versions and
// the end in ConnectionStates.cpp, the hand-shake in HandshakeStates.cpp, the
// loader in LoaderStates.cpp and the flash writing in FlashStates.cpp.
class UpdateSequencer {
 public:
  // The sequencer talks through the channel (the window and the command
  // line hand it the serial port) and keeps time by the clock; both must
  // outlive it. The record of unfinished processors is read from its places
  // at once; notice hears why it could not be read or written. The link test
  // bytes come from the time of day unless linkSeed fixes them, so that two
  // runs put the same bytes on the line.
  UpdateSequencer(ByteChannel& port, TickClock& clock, UnfinishedProcessors::NoticeHandler notice = {},
                  UnfinishedProcessors::Places record = UnfinishedProcessors::defaultPlaces(),
                  std::optional<uint32_t> linkSeed = std::nullopt);
  ~UpdateSequencer();
  UpdateSequencer(const UpdateSequencer&) = delete;
  UpdateSequencer& operator=(const UpdateSequencer&) = delete;

  // One step; returns the pending event (Event::None for none).
  Event step();
  void clearEvent();
  SequencerState state() const;
  // Standby, Idle and AwaitConfirmation: start begins an update.
  bool isIdle() const;
  // No update is under way, nor a question asked: the port to use may still
  // change (WaitEcho, StartUp, ResetLink, Standby, Idle).
  bool betweenUpdates() const;
  // 0..255 over one target run.
  int32_t progress() const;
  // Estimated writing time of the targets to be written; the window shows
  // (seconds + 79) / 60 minutes.
  int32_t totalSeconds() const;
  // None before the first, the processor being written, or Refused.
  Processor target() const;
  // Set while a target run writes: the window shows the percentage.
  bool isWriting() const;
  // Port number 1..256 for the next open.
  void setPort(int32_t port);
  // Begins an update, or resumes it after the radio was found again
  // (SequencerState::AwaitReconnect).
  void start();
  // Tells the boot loader that the user left without writing.
  void releaseRadio();
  // The radio did not come back after its restart: the run ends with the
  // port closed, and the next start reads the versions afresh and resumes
  // at the first processor that still differs. Nothing in any other state.
  void abandonReconnect();

  // Why the last open of the port failed (empty after one that succeeded).
  const platform::SerialOpenError& openError() const;
  // What ended the last run that failed, set with its failure event.
  const FailureRecord& failure() const { return failure_; }
  // The radio's last version block (zeros before the first one was read).
  std::span<const uint8_t, kVersionBlockSize> versionBlock() const { return versionBlock_; }
  // The processors cut short in an earlier run.
  const UnfinishedProcessors& unfinished() const { return unfinished_; }
  // Hears every byte that goes to the radio and comes from it; null for none.
  void setWireObserver(WireObserver* observer);

  // The pause after this step: a short plain one while the port is closed
  // or bytes still wait to be handed to the driver; none once the step
  // moved on with the port open; otherwise one that ends when the awaited
  // echo, or the first byte of an answer, has come, bounded by the nearest
  // time-out of the state.
  platform::InputWait::Pause pauseAfterStep() const;
  // The plain pause between steps while an update is under way.
  static constexpr std::chrono::milliseconds kStepPause{1};
  // The pause after a step that moved to another state.
  static constexpr std::chrono::milliseconds kNoPause{0};
  // Where another thread makes that pause while the port is open.
  platform::InputWait& inputWait();

  // "Idle", or nullptr for a number without a state.
  static const char* stateName(SequencerState state);

 private:
  using Action = void (UpdateSequencer::*)();
  // One row a state: its name, its action, whether a reply still missing
  // when the reply timer runs out fails it, the event it fails with (a
  // broken echo or write, or that late reply), and what the update is
  // doing there, for the failure's line.
  // Every field is given in every row: a row cannot leave out its action.
  struct StateRule {
    constexpr StateRule(SequencerState state, const char* name, Action action, bool lateReplyFails,
                        Event failure, const char* doing)
        : state(state), name(name), action(action), lateReplyFails(lateReplyFails),
          failure(failure), doing(doing) {}
    SequencerState state;
    const char* name;
    Action action;
    bool lateReplyFails;
    Event failure;
    const char* doing;
  };
  static const StateRule kStates[];
  static const StateRule& ruleOf(SequencerState state);

  // Step frame.
  void runStep();
  void endWaitIfPortGone();
  void failIfEchoLate();
  void failOnBrokenEcho();
  void failOnWriteError();
  void runState();
  void failByState(FailureRecord::Cause cause);
  void fail(Event event, FailureRecord::Cause cause);
  // Sets the event and keeps what the run was doing when it failed.
  void recordFailure(Event event, FailureRecord::Cause cause);
  // A wait that ends early because the port went away says so.
  FailureRecord::Cause lateCause(FailureRecord::Cause otherwise) const;
  EchoLink::Reply takeReply(uint8_t wanted, Event refused);
  bool readUntil(uint8_t wanted);
  void awaitFrame(FailureRecord::Frame frame, std::optional<uint32_t> address = std::nullopt);

  // Port and link.
  void closePort();
  bool openAtBootSpeed();
  void linkUp();

  // Versions and the processor to write.
  Processor firstDifferingTarget(bool& malformed);
  uint8_t modelCode() const;

  // Writing.
  void updateProgress();
  void enterApplicationPass();
  bool takeAck();
  void sendFrame();
  void sendBlock(int32_t address, uint8_t command);
  void sendSum();
  void writeNonBlankBlocks();
  void writeEveryBlock();

  // State actions, one per state.
  void noAction();
  void startUp();
  void resetLink();
  void standBy();
  void stayIdle();
  void awaitConfirmation();
  void startUpdate();
  void openPort();
  void retryOpenPort();
  void raiseLink();
  void requestVersions();
  void compareVersions();
  // The radio may not be updated: it is released, and the run ends refused.
  void refuseUpdate();
  void pickNextProcessor();
  void loadImages();
  void prepareSelection();
  void selectProcessor();
  void sendAccessCode();
  void sendZeroProbe();
  void awaitZeroProbe();
  void sendInvertedProbe();
  void awaitInvertedProbe();
  void sendModelCode();
  void awaitModelAccepted();
  void sendVersionText();
  void awaitVersionAccepted();
  void sendLoaderLength();
  void awaitLengthHigh();
  void awaitLengthLow();
  void sendLoaderBytes();
  void awaitLoaderRunning();
  void prepareFlash();
  void awaitFlashPrepared();
  void chooseWritePlan();
  void startBootCompare();
  void compareBootBlocks();
  void writeBootBlocks();
  void writeApplicationBlocks();
  void sendChecksum();
  void sendEndFrame();
  void awaitRestart();
  void releaseBootLoader();
  void finishUpdate();

  SequencerState state_ = SequencerState::StartUp;
  Event event_ = Event::None;
  FailureRecord failure_;
  // The byte the current state waits for, and the frame whose answer is
  // due, for the failure record.
  std::optional<uint8_t> awaited_;
  SequencerState awaitedIn_ = SequencerState::WaitEcho;
  std::optional<FailureRecord::Frame> frame_;
  std::optional<uint32_t> frameAddress_;
  ByteChannel& port_;
  EchoLink link_;
  int32_t portNumber_ = 1;
  Deadline replyTimer_;
  Deadline setupTimer_;

  // The versions and the choice of processor.
  bool versionsRead_ = false;
  std::array<uint8_t, kVersionBlockSize> versionBlock_{};
  uint8_t regionFlag_ = 0;
  Processor target_ = Processor::None;
  int32_t totalSeconds_ = 0;
  UnfinishedProcessors unfinished_;

  // One target run.
  TargetInfo targetInfo_{};
  std::unique_ptr<MemoryImage> loader_;
  std::unique_ptr<MemoryImage> firmware_;
  std::unique_ptr<FrameEncoder> encoder_;
  std::mt19937 random_;
  uint8_t linkByte_ = 0;
  int32_t loaderSent_ = 0;
  BlockRange pass_;
  int32_t cursor_ = 0;
  bool awaitingReply_ = false;
  bool sumSent_ = false;
  std::vector<uint8_t> blockBuffer_;
  std::vector<uint8_t> sendBuffer_;
  // The last step changed the state: the next may act at once.
  bool stepMoved_ = true;

  // Progress of the run.
  bool writing_ = false;
  int32_t progress_ = 0;
  int32_t doneUnits_ = 0;
  int32_t totalUnits_ = 0;
  int32_t compareFrames_ = 0;
};
