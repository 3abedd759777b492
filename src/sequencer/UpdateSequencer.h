#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "sequencer/TargetTable.h"
#include "sequencer/UnfinishedProcessors.h"
#include "serial/Deadline.h"

class MemoryImage;
class FrameEncoder;
class ByteQueue;
class SerialPort;

// The firmware update of the radio as a state machine. The main window calls
// Step about once a millisecond on its own thread; each step does at most one
// state's work and returns at once. The only pauses are the 100 ms input
// flushes when the port is opened and when a version read, a target run or
// its flash writing begins. The sequencer shows nothing itself: it reports
// through events, progress and the target.
class UpdateSequencer {
 public:
  // Events returned by Step; they stay pending until ClearEvent.
  enum Event : int32_t {
    kEvNone = 0,
    kEvComOpenFailed = 3,
    kEvNoBootAnswer = 4,
    kEvNoVersionBlock = 5,
    kEvLinkTestFailed = 6,
    kEvLoaderFailed = 7,
    kEvWriteSetupFailed = 8,
    kEvWriteFailed = 9,
    kEvLinkError = 12,
    kEvModelNoAnswer = 13,
    kEvBadVersionBlock = 14,
    kEvVersionNoAnswer = 15,
    kEvCannotUpdate = 16,
    kEvWritingTarget = 17,  // 17..21: writing target 1..5 begins
    kEvConfirmUpdate = 22,
    kEvConfirmDowngrade = 23,
    kEvReconnectNeeded = 24,
    kEvFinished = 25,
  };

  // Target 7: the radio may not be updated.
  static constexpr int32_t kTargetRefused = 7;

  // States; the numbers are part of the interface (GetState).
  enum State : int32_t {
    kWaitEcho = 0,
    kStartUp,
    kResetLink,
    kStandby,
    kIdle,
    kAwaitConfirmation,
    kStartUpdate,
    kOpenPort,
    kRetryOpenPort,
    kRaiseLink,
    kRequestVersions,
    kCompareVersions,
    kPickNextProcessor,
    kLoadImages,
    kPrepareSelection,
    kSelectProcessor,
    kSendAccessCode,
    kSendZeroProbe,
    kAwaitZeroProbe,
    kSendInvertedProbe,
    kAwaitInvertedProbe,
    kSendModelCode,
    kAwaitModelAccepted,
    kSendVersionText,
    kAwaitVersionAccepted,
    kSendLoaderLength,
    kAwaitLengthHigh,
    kAwaitLengthLow,
    kSendLoaderBytes,
    kAwaitLoaderRunning,
    kPrepareFlash,
    kAwaitFlashPrepared,
    kChooseWritePlan,
    kStartBootCompare,
    kCompareBootBlocks,
    kWriteBootBlocks,
    kWriteApplicationBlocks,
    kSendChecksum,
    kSendEndFrame,
    kAwaitRestart,
    kAwaitReconnect,
    kReleaseBootLoader,
    kCompleted,
  };

  // The record of unfinished processors is read from recordFile at once;
  // notice hears why it could not be read or written. The link test bytes
  // come from the clock unless linkSeed fixes them, so that two runs put the
  // same bytes on the line.
  explicit UpdateSequencer(UnfinishedProcessors::NoticeHandler notice = {},
                           std::filesystem::path recordFile = UnfinishedProcessors::defaultFile(),
                           std::optional<uint32_t> linkSeed = std::nullopt);
  ~UpdateSequencer();
  UpdateSequencer(const UpdateSequencer&) = delete;
  UpdateSequencer& operator=(const UpdateSequencer&) = delete;

  // One step; returns the pending event (0 for none).
  int32_t step();
  void clearEvent();
  int32_t getState() const;
  // States 3, 4 and 5: Start begins an update.
  bool isIdle() const;
  // 0..255 over one target run.
  int32_t getProgress() const;
  // Estimated writing time of the targets to be written; the window shows
  // (seconds + 79) / 60 minutes.
  int32_t getTotalSeconds() const;
  // 0 none yet, 1..5 the processor being written, 7 refused.
  int32_t getTarget() const;
  // Set while a target run writes: the window shows the percentage.
  bool isWriting() const;
  // Port number 1..256 for the next open.
  void setPort(int32_t port);
  // Begins an update, or resumes it after the radio was found again (state 40).
  void start();
  // Tells the boot loader that the user left without writing (0x06).
  void releaseRadio();

 private:
  using Action = void (UpdateSequencer::*)();
  static const Action kActions[kCompleted + 1];

  // Step frame.
  bool echoPending();
  void runState();
  void failByState();
  void fail(int32_t event);

  // Link helpers.
  void closePort();
  void flush();
  void discardInput();
  bool openAtBootSpeed();
  void linkUp();
  void sendEchoed(const uint8_t* bytes, int32_t n);
  void sendByte(uint8_t b);
  void sendFrame();
  enum class Reply { kNone, kWanted, kRefused };
  int readByte();
  Reply takeReply(uint8_t wanted, int32_t refusedEvent);
  bool readUntil(uint8_t wanted);
  void pollRequest(const uint8_t* bytes, int32_t n);

  // Targets and progress.
  int32_t firstDifferingTarget(bool& malformed);
  uint8_t modelCode() const;
  bool writesBootArea() const;
  void applicationPass(int32_t& first, int32_t& last) const;
  void enterApplicationPass();
  int32_t countBlocks(int32_t first, int32_t last, bool nonBlankOnly) const;
  void computeTotalUnits();
  void updateProgress();

  // Writing.
  bool takeAck();
  void sendBlock(int32_t address, uint8_t command);
  void sendSum();
  void writeNonBlankBlocks();
  void writeEveryBlock();

  // State actions (one per state number).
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

  int32_t state_ = kStartUp;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<MemoryImage> loader_;
  std::unique_ptr<MemoryImage> firmware_;
  std::unique_ptr<FrameEncoder> packet_;
  int32_t portNumber_ = 1;
  TargetInfo params_{};
  int32_t event_ = kEvNone;
  Deadline replyTimer_;
  Deadline pollTimer_;
  int32_t loaderSent_ = 0;
  int32_t cursor_ = 0;
  int32_t passFirst_ = 0;
  int32_t passLast_ = 0;
  bool awaitingReply_ = false;
  bool sumSent_ = false;
  uint8_t linkByte_ = 0;
  std::vector<uint8_t> blockBuffer_;
  std::vector<uint8_t> sendBuffer_;
  int32_t target_ = 0;
  int32_t totalSeconds_ = 0;
  bool versionsRead_ = false;
  std::array<uint8_t, kVersionBlockSize> versionBlock_{};
  uint8_t regionFlag_ = 0;
  bool writing_ = false;
  int32_t progress_ = 0;
  std::unique_ptr<ByteQueue> echo_;
  int32_t doneUnits_ = 0;
  int32_t totalUnits_ = 0;
  int32_t compareFrames_ = 0;
  std::mt19937 random_;
  UnfinishedProcessors unfinished_;
};
