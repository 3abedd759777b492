#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "sequencer/TargetTable.h"
#include "sequencer/UnfinishedProcessors.h"
#include "serial/clsTick.h"

class clsMotS;
class clsPacket;
class cmcBuff;
class cmcComm;

// The firmware update of the radio as a state machine. The main window calls
// Step about once a millisecond on its own thread; each step does at most one
// state's work and returns at once. The only pauses are the 100 ms input
// flushes when the port is opened and when a version read, a target run or
// its flash writing begins. The sequencer shows nothing itself: it reports
// through events, progress and the target.
class clsMainSeq {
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
    kOpening,
    kResetLink,
    kStandby,
    kIdle,
    kAwaitConfirm,
    kStarting,
    kCommOpen,
    kCommOpenRetry,
    kLinkOn,
    kWaitVersions,
    kCompareVersions,
    kNextTarget,
    kLoadImages,
    kTargetSetup,
    kSelectTarget,
    kAccessCode,
    kLinkTestZero,
    kLinkTestZeroWait,
    kLinkTestByte,
    kLinkTestByteWait,
    kModelChk,
    kModelChkWaitAA,
    kVerChk,
    kVerChkWaitAA,
    kFirmSendLength,
    kFirmReplyLenU,
    kFirmReplyLenL,
    kFirmSendData,
    kFirmWaitAA,
    kRomWSetup,
    kRomWSetupWait,
    kRomWBranch,
    kBootCompareSetup,
    kBootCompare,
    kBootWrite,
    kAppWrite,
    kRomWSum,
    kEndFrame,
    kFinishWait,
    kAwaitReconnect,
    kLeave,
    kCompleted,
  };

  // The record of unfinished processors is read from recordFile at once;
  // notice hears why it could not be read or written.
  explicit clsMainSeq(UnfinishedProcessors::NoticeHandler notice = {},
                      std::filesystem::path recordFile = UnfinishedProcessors::defaultFile());
  ~clsMainSeq();
  clsMainSeq(const clsMainSeq&) = delete;
  clsMainSeq& operator=(const clsMainSeq&) = delete;

  // One step; returns the pending event (0 for none).
  int32_t Step();
  void ClearEvent();
  int32_t GetState() const;
  // States 3, 4 and 5: Start begins an update.
  bool IsIdle() const;
  // 0..255 over one target run.
  int32_t GetProgress() const;
  // Estimated writing time of the targets to be written; the window shows
  // (seconds + 79) / 60 minutes.
  int32_t GetTotalSeconds() const;
  // 0 none yet, 1..5 the processor being written, 7 refused.
  int32_t GetTarget() const;
  // Set while a target run writes: the window shows the percentage.
  bool IsWriting() const;
  // Port number 1..256 for the next open.
  void SetPort(int32_t port);
  // Begins an update, or resumes it after the radio was found again (state 40).
  void Start();
  // Tells the boot loader that the user left without writing (0x06).
  void ReleaseRadio();

 private:
  using Action = void (clsMainSeq::*)();
  static const Action kActions[kCompleted + 1];

  // Step frame.
  bool EchoPending();
  void RunState();
  void FailByState();
  void Fail(int32_t event);

  // Link helpers.
  void ClosePort();
  void Flush();
  void DiscardInput();
  bool OpenPort();
  void LinkUp();
  void SendEchoed(const uint8_t* bytes, int32_t n);
  void SendByte(uint8_t b);
  void SendFrame();
  enum class Reply { kNone, kWanted, kRefused };
  int ReadByte();
  Reply TakeReply(uint8_t wanted, int32_t refusedEvent);
  bool ReadUntil(uint8_t wanted);
  void PollRequest(const uint8_t* bytes, int32_t n);

  // Targets and progress.
  int32_t FirstDifferingTarget(bool& malformed);
  uint8_t ModelCode() const;
  bool WritesBootArea() const;
  void ApplicationPass(int32_t& first, int32_t& last) const;
  void EnterApplicationPass();
  int32_t CountBlocks(int32_t first, int32_t last, bool nonBlankOnly) const;
  void ComputeTotalUnits();
  void UpdateProgress();

  // Writing.
  bool TakeAck();
  void SendBlock(int32_t address, uint8_t command);
  void SendSum();
  void WriteNonBlankBlocks();
  void WriteEveryBlock();

  // State actions (one per state number).
  void StNone();
  void StOpening();
  void StResetLink();
  void StStandby();
  void StIdle();
  void StAwaitConfirm();
  void StStarting();
  void StCommOpen();
  void StCommOpenRetry();
  void StLinkOn();
  void StWaitVersions();
  void StCompareVersions();
  void StNextTarget();
  void StLoadImages();
  void StTargetSetup();
  void StSelectTarget();
  void StAccessCode();
  void StLinkTestZero();
  void StLinkTestZeroWait();
  void StLinkTestByte();
  void StLinkTestByteWait();
  void StModelChk();
  void StModelChkWaitAA();
  void StVerChk();
  void StVerChkWaitAA();
  void StFirmSendLength();
  void StFirmReplyLenU();
  void StFirmReplyLenL();
  void StFirmSendData();
  void StFirmWaitAA();
  void StRomWSetup();
  void StRomWSetupWait();
  void StRomWBranch();
  void StBootCompareSetup();
  void StBootCompare();
  void StBootWrite();
  void StAppWrite();
  void StRomWSum();
  void StEndFrame();
  void StFinishWait();
  void StLeave();
  void StCompleted();

  int32_t state_ = kOpening;
  std::unique_ptr<cmcComm> port_;
  std::unique_ptr<clsMotS> loader_;
  std::unique_ptr<clsMotS> firmware_;
  std::unique_ptr<clsPacket> packet_;
  int32_t portNumber_ = 1;
  TargetInfo params_{};
  int32_t event_ = kEvNone;
  clsTick replyTimer_;
  clsTick pollTimer_;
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
  std::unique_ptr<cmcBuff> echo_;
  int32_t doneUnits_ = 0;
  int32_t totalUnits_ = 0;
  int32_t compareFrames_ = 0;
  std::mt19937 random_;
  UnfinishedProcessors unfinished_;
};
