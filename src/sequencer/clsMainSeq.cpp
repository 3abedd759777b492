#include "sequencer/clsMainSeq.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/clsMotS.h"
#include "sequencer/clsPacket.h"
#include "serial/cmcBuff.h"
#include "serial/cmcComm.h"

namespace {

constexpr int32_t kMainCpu = 1;
constexpr int32_t kControllerCpu = 2;
constexpr int32_t kSubCpu = 3;
constexpr int32_t kDvDsp = 4;
constexpr int32_t kNoTargetLeft = kLastTarget + 1;

constexpr const char* kPortSettings = "9600,N,8,1";
constexpr uint32_t kLinkBaud = 38400;

// Time-outs in ms.
constexpr uint32_t kReplyMs = 5000;       // version block, hand-shake replies
constexpr uint32_t kPollMs = 100;         // resend interval of a repeated request
constexpr uint32_t kOpenRetryMs = 3000;   // pause before the single retry of Open
constexpr uint32_t kSetupPauseMs = 300;   // the loader prepares the flash
constexpr auto kFlushWait = std::chrono::milliseconds(100);
constexpr uint32_t kFlushMaxBytes = 65535;

// Bytes of the boot loader's protocol.
constexpr uint8_t kVersionRequest = 0x05;
constexpr uint8_t kLeaveBoot = 0x06;
constexpr uint8_t kAccepted = 0xAA;
constexpr uint8_t kAccessGranted = 0x55;
constexpr uint8_t kLinkZero = 0x00;
constexpr uint8_t kBlockAck = 0xFB;

// Loader bytes go out in bursts while the line has room: fewer than half the
// driver's transmit queue pending.
constexpr int32_t kLoaderBurst = 255;
constexpr uint32_t kLoaderRoom = cmcComm::kOutQueueSize / 2;

// Model texts the firmware images carry at their model location, 9
// characters and a zero byte each, and the model code each stands for.
struct ModelText {
  char text[10];
  uint8_t code;
};
constexpr ModelText kModels[] = {
    {"P-SCAN ON", 99},
    {"CTCSS AGC", 30},
    {"MSK TRAIN", 40},
};
constexpr uint8_t kModelWithoutText = 30;

constexpr char kDspVersionString[] = "0.00-000";
constexpr int32_t kVersionStringLength = sizeof kDspVersionString - 1;

// The loader is what prepares the boot area, so the two come together.
static_assert(std::all_of(std::begin(kTargets), std::end(kTargets), [](const TargetInfo& t) {
  return (t.loaderSegment != kSegNone) == (t.bootFirst != t.bootLast);
}));

}  // namespace

const clsMainSeq::Action clsMainSeq::kActions[kCompleted + 1] = {
    &clsMainSeq::StNone,  // WaitEcho: never entered
    &clsMainSeq::StOpening,
    &clsMainSeq::StResetLink,
    &clsMainSeq::StStandby,
    &clsMainSeq::StIdle,
    &clsMainSeq::StAwaitConfirm,
    &clsMainSeq::StStarting,
    &clsMainSeq::StCommOpen,
    &clsMainSeq::StCommOpenRetry,
    &clsMainSeq::StLinkOn,
    &clsMainSeq::StWaitVersions,
    &clsMainSeq::StCompareVersions,
    &clsMainSeq::StNextTarget,
    &clsMainSeq::StLoadImages,
    &clsMainSeq::StTargetSetup,
    &clsMainSeq::StSelectTarget,
    &clsMainSeq::StAccessCode,
    &clsMainSeq::StLinkTestZero,
    &clsMainSeq::StLinkTestZeroWait,
    &clsMainSeq::StLinkTestByte,
    &clsMainSeq::StLinkTestByteWait,
    &clsMainSeq::StModelChk,
    &clsMainSeq::StModelChkWaitAA,
    &clsMainSeq::StVerChk,
    &clsMainSeq::StVerChkWaitAA,
    &clsMainSeq::StFirmSendLength,
    &clsMainSeq::StFirmReplyLenU,
    &clsMainSeq::StFirmReplyLenL,
    &clsMainSeq::StFirmSendData,
    &clsMainSeq::StFirmWaitAA,
    &clsMainSeq::StRomWSetup,
    &clsMainSeq::StRomWSetupWait,
    &clsMainSeq::StRomWBranch,
    &clsMainSeq::StBootCompareSetup,
    &clsMainSeq::StBootCompare,
    &clsMainSeq::StBootWrite,
    &clsMainSeq::StAppWrite,
    &clsMainSeq::StRomWSum,
    &clsMainSeq::StEndFrame,
    &clsMainSeq::StFinishWait,
    &clsMainSeq::StNone,  // AwaitReconnect: until Start
    &clsMainSeq::StLeave,
    &clsMainSeq::StCompleted,
};

clsMainSeq::clsMainSeq(UnfinishedProcessors::NoticeHandler notice,
                       std::filesystem::path recordFile)
    : port_(std::make_unique<cmcComm>()),
      packet_(std::make_unique<clsPacket>()),
      echo_(std::make_unique<cmcBuff>()),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())),
      unfinished_(std::move(recordFile), std::move(notice)) {
  params_.connectTimeoutMs = 8000;
  params_.blockTimeoutMs = 5000;
}

clsMainSeq::~clsMainSeq() = default;

// ---- Interface of the main window ----

int32_t clsMainSeq::Step() {
  if (EchoPending()) {
    // An echo still missing when the reply time is up is a broken link; the
    // final 0x06 need not come back, though.
    if (state_ >= kLinkOn && replyTimer_.Remaining() == 0) {
      if (state_ == kCompleted) {
        echo_->Reset();
      } else {
        FailByState();
      }
    }
  } else {
    RunState();
  }
  // A run that has already failed keeps the failure that ended it.
  if (state_ != kStandby && port_->HasWriteError()) FailByState();
  if (event_ != kEvNone) {
    echo_->Reset();
    if (event_ < kEvWritingTarget) writing_ = false;
  }
  return event_;
}

void clsMainSeq::ClearEvent() { event_ = kEvNone; }

int32_t clsMainSeq::GetState() const { return state_; }

bool clsMainSeq::IsIdle() const {
  return state_ == kStandby || state_ == kIdle || state_ == kAwaitConfirm;
}

int32_t clsMainSeq::GetProgress() const { return progress_; }

int32_t clsMainSeq::GetTotalSeconds() const { return totalSeconds_; }

int32_t clsMainSeq::GetTarget() const { return target_; }

bool clsMainSeq::IsWriting() const { return writing_; }

void clsMainSeq::SetPort(int32_t port) { portNumber_ = port; }

void clsMainSeq::Start() {
  if (state_ == kAwaitReconnect) {
    state_ = kStarting;
    return;
  }
  // Only a Start that answers the update question keeps the comparison.
  // After a failure, states 3 and 4 forget it one step later; a Start that
  // comes first must still begin with a fresh version block.
  if (state_ == kStandby || state_ == kIdle) versionsRead_ = false;
  state_ = kStarting;
  regionFlag_ = 0;
  if (!versionsRead_) {
    target_ = 0;
    totalSeconds_ = 0;
  }
}

void clsMainSeq::ReleaseRadio() {
  ClosePort();
  if (!port_->Open(portNumber_, kPortSettings)) return;
  port_->SetBaudRate(kLinkBaud);
  Flush();
  port_->Send(&kLeaveBoot, 1);
  ClosePort();
}

// ---- Step frame ----

// Every byte sent comes back on the line before the radio's answer; a state
// runs only when all of them are back and equal to what was sent.
bool clsMainSeq::EchoPending() {
  const int32_t expected = echo_->Length();
  if (expected == 0) return false;
  if (port_->InCount() < static_cast<uint32_t>(expected)) return true;
  uint8_t chunk[256];
  for (int32_t left = expected; left > 0;) {
    const uint32_t want = std::min<uint32_t>(left, sizeof chunk);
    const uint32_t got = port_->Read(chunk, want);
    for (uint32_t i = 0; i < got; ++i) {
      if (chunk[i] != echo_->PopFront()) {
        FailByState();
        return true;
      }
    }
    if (got < want) {  // the driver gave less than it reported
      FailByState();
      return true;
    }
    left -= static_cast<int32_t>(got);
  }
  return false;
}

namespace {

// States whose wait for the radio ends in a failure when the reply timer
// runs out.
bool FailsOnTimeout(int32_t state) {
  switch (state) {
    case clsMainSeq::kSelectTarget:
    case clsMainSeq::kAccessCode:
    case clsMainSeq::kLinkTestZeroWait:
    case clsMainSeq::kLinkTestByteWait:
    case clsMainSeq::kModelChkWaitAA:
    case clsMainSeq::kVerChkWaitAA:
    case clsMainSeq::kFirmReplyLenU:
    case clsMainSeq::kFirmReplyLenL:
    case clsMainSeq::kFirmSendData:
    case clsMainSeq::kFirmWaitAA:
    case clsMainSeq::kBootCompare:
    case clsMainSeq::kBootWrite:
    case clsMainSeq::kAppWrite:
    case clsMainSeq::kRomWSum:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A time-out counts only in a step that left the state unchanged, so a
// state that just moved on is never failed by the previous wait's timer.
void clsMainSeq::RunState() {
  const int32_t before = state_;
  (this->*kActions[before])();
  if (state_ != before) return;
  if (before == kWaitVersions && replyTimer_.Remaining() == 0) {
    event_ = kEvNoVersionBlock;
    state_ = kIdle;
  } else if (FailsOnTimeout(before) && replyTimer_.Remaining() == 0) {
    FailByState();
  }
}

void clsMainSeq::FailByState() {
  switch (state_) {
    case kSelectTarget:
    case kAccessCode:
      Fail(kEvNoBootAnswer);
      break;
    case kLinkTestZeroWait:
    case kLinkTestByteWait:
      Fail(kEvLinkTestFailed);
      break;
    case kModelChkWaitAA:
      Fail(kEvModelNoAnswer);
      break;
    case kVerChkWaitAA:
      Fail(kEvVersionNoAnswer);
      break;
    case kFirmReplyLenU:
    case kFirmReplyLenL:
    case kFirmSendData:
    case kFirmWaitAA:
      Fail(kEvLoaderFailed);
      break;
    case kRomWBranch:
    case kBootCompare:
    case kBootWrite:
    case kAppWrite:
    case kRomWSum:
      Fail(kEvWriteFailed);
      break;
    case kBootCompareSetup:
      Fail(kEvWriteSetupFailed);
      break;
    default:
      Fail(kEvLinkError);
      break;
  }
}

void clsMainSeq::Fail(int32_t event) {
  event_ = event;
  state_ = kStandby;
}

// ---- Link helpers ----

void clsMainSeq::ClosePort() {
  if (!port_->IsOpen()) return;
  port_->SetDtrControl(cmcComm::kLineDisable);
  port_->SetRtsControl(cmcComm::kLineDisable);
  port_->Close();
}

// Lets stray input arrive, then drops it. One of the few places that hold
// the caller's thread.
void clsMainSeq::Flush() {
  if (!port_->IsOpen()) return;
  std::this_thread::sleep_for(kFlushWait);
  DiscardInput();
}

void clsMainSeq::DiscardInput() {
  uint8_t sink[256];
  for (uint32_t dropped = 0; dropped < kFlushMaxBytes;) {
    const uint32_t got =
        port_->Read(sink, std::min<uint32_t>(sizeof sink, kFlushMaxBytes - dropped));
    if (got == 0) return;
    dropped += got;
  }
}

// Opens at 9600 baud as the boot loader expects on connection, then moves
// to the link speed; the modem lines stay off until the link comes up.
bool clsMainSeq::OpenPort() {
  port_->SetDtrControl(cmcComm::kLineDisable);
  port_->SetRtsControl(cmcComm::kLineDisable);
  if (!port_->Open(portNumber_, kPortSettings)) return false;
  Flush();
  port_->SetBaudRate(kLinkBaud);
  Flush();
  return true;
}

void clsMainSeq::LinkUp() {
  port_->SetDtrControl(cmcComm::kLineEnable);
  port_->SetRtsControl(cmcComm::kLineEnable);
  port_->SetBaudRate(kLinkBaud);
  Flush();
  echo_->Reset();
}

void clsMainSeq::SendEchoed(const uint8_t* bytes, int32_t n) {
  port_->Send(bytes, n);
  echo_->Append(bytes, n);
}

void clsMainSeq::SendByte(uint8_t b) { SendEchoed(&b, 1); }

void clsMainSeq::SendFrame() {
  const int32_t n = packet_->FrameLength();
  if (sendBuffer_.size() < static_cast<size_t>(n)) sendBuffer_.resize(n);
  packet_->CopyFrame(sendBuffer_.data());
  SendEchoed(sendBuffer_.data(), n);
}

int clsMainSeq::ReadByte() {
  uint8_t b = 0;
  return port_->Read(&b, 1) == 1 ? b : -1;
}

// The next byte of the radio's answer, when one has come: any byte but the
// wanted one fails the run with the given event.
clsMainSeq::Reply clsMainSeq::TakeReply(uint8_t wanted, int32_t refusedEvent) {
  const int b = ReadByte();
  if (b < 0) return Reply::kNone;
  if (b == wanted) return Reply::kWanted;
  Fail(refusedEvent);
  return Reply::kRefused;
}

// Reads what has arrived until the wanted byte; other bytes are dropped.
bool clsMainSeq::ReadUntil(uint8_t wanted) {
  for (int b = ReadByte(); b >= 0; b = ReadByte()) {
    if (b == wanted) return true;
  }
  return false;
}

// A request repeated every 100 ms while the radio stays silent.
void clsMainSeq::PollRequest(const uint8_t* bytes, int32_t n) {
  if (port_->InCount() != 0 || pollTimer_.Remaining() != 0) return;
  SendEchoed(bytes, n);
  pollTimer_.Start(kPollMs);
}

// ---- Targets and progress ----

// The first target whose version differs or whose writing was cut short
// (kNoTargetLeft when none), stopping at a malformed block or a variant that
// may not be updated.
int32_t clsMainSeq::FirstDifferingTarget(bool& malformed) {
  for (int32_t t = kFirstTarget; t <= kLastTarget; ++t) {
    const int32_t result = CompareTarget(versionBlock_, t, regionFlag_, malformed);
    if (malformed || regionFlag_ != 0 || result != 0 || unfinished_.contains(t)) return t;
  }
  return kNoTargetLeft;
}

uint8_t clsMainSeq::ModelCode() const {
  if (params_.modelLocation < 0) return kModelWithoutText;
  uint8_t text[sizeof kModels[0].text];
  firmware_->Read(params_.modelLocation, sizeof text, text);
  for (const ModelText& model : kModels) {
    if (std::memcmp(text, model.text, sizeof text) == 0) return model.code;
  }
  return 0;
}

// Targets 1 to 3 skip blank blocks and write their boot area apart; the
// DSPs take every block of their application area.
bool clsMainSeq::WritesBootArea() const { return target_ >= kMainCpu && target_ <= kSubCpu; }

// The application area without the boot area: the MAIN CPU's boot area is
// at the top of its application area, the CONTROLLER CPU's at the bottom.
void clsMainSeq::ApplicationPass(int32_t& first, int32_t& last) const {
  const int32_t bootSpan = params_.bootLast - params_.bootFirst;
  first = params_.appFirst;
  last = params_.appLast;
  if (target_ == kMainCpu) last = params_.appLast - bootSpan - 1;
  if (target_ == kControllerCpu) first = bootSpan + params_.appFirst + 1;
}

void clsMainSeq::EnterApplicationPass() {
  ApplicationPass(passFirst_, passLast_);
  cursor_ = passFirst_;
}

int32_t clsMainSeq::CountBlocks(int32_t first, int32_t last, bool nonBlankOnly) const {
  int32_t count = 0;
  for (int64_t a = first; a <= last; a += params_.blockSize) {
    if (!nonBlankOnly || !firmware_->IsBlank(static_cast<int32_t>(a), params_.blockSize)) ++count;
  }
  return count;
}

// Units of one target run: loader, setup, and one per frame that is
// acknowledged (compare frames count when sent).
void clsMainSeq::ComputeTotalUnits() {
  int32_t blocks = 0;
  if (WritesBootArea()) {
    int32_t first = 0;
    int32_t last = 0;
    ApplicationPass(first, last);
    blocks = CountBlocks(params_.bootFirst, params_.bootLast, false) +
             CountBlocks(params_.bootFirst, params_.bootLast, true) +
             CountBlocks(first, last, true);
  } else {
    const int32_t bytes = params_.appLast + 1 - params_.appFirst;
    blocks = (bytes + params_.blockSize - 1) / params_.blockSize + 1;  // + check-sum frame
  }
  totalUnits_ = params_.loaderWeight + params_.setupWeight + blocks;
}

void clsMainSeq::UpdateProgress() {
  if (totalUnits_ > 0) progress_ = doneUnits_ * 255 / totalUnits_;
}

// ---- Writing ----

// The acknowledgement of the outstanding write or check-sum frame; false
// when the radio refused it (the run has then failed).
bool clsMainSeq::TakeAck() {
  if (!awaitingReply_) return true;
  const Reply reply = TakeReply(kBlockAck, kEvWriteFailed);
  if (reply == Reply::kWanted) {
    awaitingReply_ = false;
    ++doneUnits_;
    UpdateProgress();
    replyTimer_.Start(params_.blockTimeoutMs);
  }
  return reply != Reply::kRefused;
}

void clsMainSeq::SendBlock(int32_t address, uint8_t command) {
  firmware_->Read(address, params_.blockSize, blockBuffer_.data());
  packet_->BuildDataFrame(blockBuffer_.data(), address, params_.blockSize, command);
  SendFrame();
  awaitingReply_ = true;
}

void clsMainSeq::SendSum() {
  packet_->BuildSumFrame(firmware_->Sum16(params_.sumFirst, params_.sumLast));
  SendFrame();
  awaitingReply_ = true;
}

// Blank blocks are passed over without a frame: the loader erased them.
void clsMainSeq::WriteNonBlankBlocks() {
  while (!awaitingReply_ && cursor_ <= passLast_ && !port_->HasWriteError()) {
    if (!firmware_->IsBlank(cursor_, params_.blockSize)) SendBlock(cursor_, clsPacket::kCmdWrite);
    cursor_ += params_.blockSize;
  }
}

// The DSPs take every block, and their check-sum just before the last one.
void clsMainSeq::WriteEveryBlock() {
  while (!awaitingReply_ && cursor_ <= passLast_ && !port_->HasWriteError()) {
    if (cursor_ + params_.blockSize > passLast_ && !sumSent_) {
      sumSent_ = true;
      SendSum();
    } else {
      SendBlock(cursor_, clsPacket::kCmdWrite);
      cursor_ += params_.blockSize;
    }
  }
}

// ---- States: connection and versions ----

void clsMainSeq::StNone() {}

void clsMainSeq::StOpening() { state_ = kResetLink; }

void clsMainSeq::StResetLink() {
  ClosePort();
  progress_ = 0;
  state_ = kStandby;
}

void clsMainSeq::StStandby() {
  ClosePort();
  state_ = kIdle;
}

void clsMainSeq::StIdle() {
  versionsRead_ = false;
  ClosePort();
  progress_ = 0;
}

void clsMainSeq::StAwaitConfirm() {
  ClosePort();
  progress_ = 0;
}

void clsMainSeq::StStarting() {
  if (target_ != kMainCpu) ClosePort();
  state_ = kCommOpen;
}

void clsMainSeq::StCommOpen() {
  if (OpenPort()) {
    state_ = kLinkOn;
    return;
  }
  replyTimer_.Start(kOpenRetryMs);
  state_ = kCommOpenRetry;
}

void clsMainSeq::StCommOpenRetry() {
  if (replyTimer_.Remaining() != 0) return;
  if (OpenPort()) {
    state_ = kLinkOn;
  } else {
    Fail(kEvComOpenFailed);
  }
}

void clsMainSeq::StLinkOn() {
  LinkUp();
  pollTimer_.Start(0);
  replyTimer_.Start(kReplyMs);
  state_ = kWaitVersions;
}

// The block is taken only when exactly 36 bytes wait: more means the radio
// answered something else (or twice), which fails at once.
void clsMainSeq::StWaitVersions() {
  const uint32_t waiting = port_->InCount();
  if (waiting == kVersionBlockSize) {
    if (port_->Read(versionBlock_.data(), kVersionBlockSize) == kVersionBlockSize) {
      state_ = versionsRead_ ? kNextTarget : kCompareVersions;
    } else {
      replyTimer_.Start(0);
    }
  } else if (waiting > kVersionBlockSize) {
    replyTimer_.Start(0);
  } else if (waiting == 0) {
    PollRequest(&kVersionRequest, 1);
  }
}

// One older or blank target asks for an update even when others are newer;
// only when every differing target is newer is it a downgrade. A target cut
// short counts as older whatever it reports: its version may have been
// written before the rest of it.
void clsMainSeq::StCompareVersions() {
  enum { kSame, kNewer, kOlder } decision = kSame;
  bool malformed = false;
  uint8_t mainRegion = 0;
  for (int32_t t = kFirstTarget; t <= kLastTarget; ++t) {
    int32_t result = CompareTarget(versionBlock_, t, regionFlag_, malformed);
    if (malformed) break;
    if (t == kMainCpu) mainRegion = regionFlag_;
    if (t == kSubCpu && regionFlag_ != mainRegion) break;
    if (unfinished_.contains(t)) result = -1;
    if (result == 0) continue;
    totalSeconds_ += FindTarget(t)->timeWeightSeconds;
    if (result < 0) {
      decision = kOlder;
    } else if (decision == kSame) {
      decision = kNewer;
    }
  }
  if (malformed || regionFlag_ != 0 || regionFlag_ != mainRegion) {
    event_ = kEvCannotUpdate;
    target_ = kTargetRefused;
    state_ = kLeave;
    return;
  }
  versionsRead_ = true;
  if (decision == kSame) {
    state_ = kLeave;
    return;
  }
  event_ = decision == kNewer ? kEvConfirmDowngrade : kEvConfirmUpdate;
  state_ = kAwaitConfirm;
}

void clsMainSeq::StNextTarget() {
  bool malformed = false;
  const int32_t next = FirstDifferingTarget(malformed);
  if (malformed) {
    event_ = kEvBadVersionBlock;
    target_ = next;
    state_ = kIdle;
  } else if (regionFlag_ != 0) {
    event_ = kEvCannotUpdate;
    target_ = kTargetRefused;
    state_ = kLeave;
  } else if (next == kNoTargetLeft) {
    state_ = kLeave;
  } else if (next > target_) {
    target_ = next;
    state_ = kLoadImages;
    // The MAIN CPU's event waits for the radio's first answer (state 15).
    if (next != kMainCpu) {
      event_ = kEvWritingTarget + next - kMainCpu;
      progress_ = 0;
    }
  } else {
    // The target just written still differs: writing did not take.
    event_ = kEvLoaderFailed;
    state_ = kIdle;
  }
}

// Images the program carries cannot fail to load unless the program itself
// is damaged; that ends the run as a failed update of this processor.
void clsMainSeq::StLoadImages() {
  const TargetInfo* info = FindTarget(target_);
  if (info == nullptr || !LoadTargetImages(*info, loader_, firmware_)) {
    Fail(kEvLoaderFailed);
    return;
  }
  params_ = *info;
  blockBuffer_.assign(params_.blockSize, 0);
  // Recorded before the hand-shake, so before any byte that can change the
  // flash; the file is flushed to the disk here, which may take a moment.
  unfinished_.add(target_);
  state_ = kTargetSetup;
}

// ---- States: hand-shake ----

void clsMainSeq::StTargetSetup() {
  LinkUp();
  replyTimer_.Start(kReplyMs);
  state_ = kSelectTarget;
}

void clsMainSeq::StSelectTarget() {
  if (ReadUntil(kAccepted)) {
    replyTimer_.Start(kReplyMs);
    if (target_ == kMainCpu) event_ = kEvWritingTarget;
    state_ = kAccessCode;
    return;
  }
  PollRequest(&params_.selectByte, 1);
}

void clsMainSeq::StAccessCode() {
  writing_ = true;
  if (ReadUntil(kAccessGranted)) {
    state_ = kLinkTestZero;
    return;
  }
  PollRequest(reinterpret_cast<const uint8_t*>(params_.accessCode),
              static_cast<int32_t>(std::strlen(params_.accessCode)));
}

void clsMainSeq::StLinkTestZero() {
  replyTimer_.Start(kReplyMs);
  DiscardInput();
  SendByte(kLinkZero);
  state_ = kLinkTestZeroWait;
}

void clsMainSeq::StLinkTestZeroWait() {
  if (port_->PendingCount() == 0 && ReadUntil(kLinkZero)) state_ = kLinkTestByte;
}

void clsMainSeq::StLinkTestByte() {
  const uint32_t v = random_() % 65536;
  linkByte_ = static_cast<uint8_t>(v / 255 + v % 255);
  SendByte(linkByte_);
  state_ = kLinkTestByteWait;
}

void clsMainSeq::StLinkTestByteWait() {
  if (TakeReply(linkByte_ ^ 0xFF, kEvLinkTestFailed) == Reply::kWanted) state_ = kModelChk;
}

// The model code, mixed with the link byte, seeds the scrambler of every
// byte that follows the version string.
void clsMainSeq::StModelChk() {
  const uint8_t code = ModelCode();
  if (code == 0) {
    Fail(kEvCannotUpdate);
    return;
  }
  packet_->SetScramble(code ^ linkByte_, params_.scrambleSeed);
  SendByte(code);
  state_ = kModelChkWaitAA;
}

void clsMainSeq::StModelChkWaitAA() {
  if (TakeReply(kAccepted, kEvCannotUpdate) != Reply::kWanted) return;
  awaitingReply_ = false;
  state_ = kVerChk;
}

// Exactly 8 characters: the processors with a loader send their image's
// version text, the DSPs a fixed one.
void clsMainSeq::StVerChk() {
  uint8_t text[kMaxVersionLength];
  std::memcpy(text, kDspVersionString, kVersionStringLength);
  if (WritesBootArea()) ReadImageVersion(*firmware_, params_, text);
  SendEchoed(text, kVersionStringLength);
  state_ = kVerChkWaitAA;
}

void clsMainSeq::StVerChkWaitAA() {
  if (TakeReply(kAccepted, kEvCannotUpdate) != Reply::kWanted) return;
  awaitingReply_ = false;
  doneUnits_ = 0;
  compareFrames_ = 0;
  ComputeTotalUnits();
  if (params_.HasBootArea()) {
    state_ = kFirmSendLength;
  } else {
    replyTimer_.Start(params_.connectTimeoutMs);
    state_ = kFirmWaitAA;
  }
}

// ---- States: loader ----

void clsMainSeq::StFirmSendLength() {
  replyTimer_.Start(params_.connectTimeoutMs);
  loaderSent_ = 0;
  const int32_t length = loader_->Length();
  const uint8_t bytes[2] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  SendEchoed(bytes, 2);
  state_ = kFirmReplyLenU;
}

// The radio repeats the loader length, high byte first.
void clsMainSeq::StFirmReplyLenU() {
  const uint8_t high = static_cast<uint8_t>(loader_->Length() >> 8);
  if (TakeReply(high, kEvLoaderFailed) == Reply::kWanted) state_ = kFirmReplyLenL;
}

void clsMainSeq::StFirmReplyLenL() {
  const uint8_t low = static_cast<uint8_t>(loader_->Length());
  if (TakeReply(low, kEvLoaderFailed) == Reply::kWanted) state_ = kFirmSendData;
}

// Runs only when every earlier loader byte has come back, so the burst is
// the whole echo queue.
void clsMainSeq::StFirmSendData() {
  const int32_t length = loader_->Length();
  const bool room = port_->PendingCount() < kLoaderRoom;
  for (int32_t burst = 0; room && burst < kLoaderBurst && loaderSent_ < length &&
                          !port_->HasWriteError();
       ++burst) {
    uint8_t b = loader_->ByteAt(loader_->Lowest() + loaderSent_);
    ++loaderSent_;
    packet_->Scramble(&b, 1);
    echo_->PushBack(b);
    if (loaderSent_ == length) {
      state_ = kFirmWaitAA;
      break;
    }
  }
  if (echo_->Length() > 0) port_->Send(echo_->Data(), echo_->Length());
  if (totalUnits_ > 0 && length > 0) {
    progress_ = (params_.loaderWeight * loaderSent_ / length + doneUnits_) * 255 / totalUnits_;
  }
}

void clsMainSeq::StFirmWaitAA() {
  if (TakeReply(kAccepted, kEvLoaderFailed) == Reply::kWanted) state_ = kRomWSetup;
}

// ---- States: flash writing ----

void clsMainSeq::StRomWSetup() {
  replyTimer_.Start(params_.blockTimeoutMs);
  pollTimer_.Start(kSetupPauseMs);
  doneUnits_ += params_.loaderWeight + params_.setupWeight;
  UpdateProgress();
  port_->SetBaudRate(kLinkBaud);
  Flush();
  awaitingReply_ = false;
  state_ = kRomWSetupWait;
}

void clsMainSeq::StRomWSetupWait() {
  if (pollTimer_.Remaining() != 0) return;
  replyTimer_.Start(params_.blockTimeoutMs);
  state_ = kRomWBranch;
}

void clsMainSeq::StRomWBranch() { state_ = WritesBootArea() ? kBootCompareSetup : kBootCompare; }

void clsMainSeq::StBootCompareSetup() {
  cursor_ = params_.bootFirst;
  state_ = kBootCompare;
}

// One compare frame per boot block, blank or not. The first block the radio
// does not confirm means the boot area differs and is rewritten whole.
void clsMainSeq::StBootCompare() {
  if (!params_.HasBootArea()) {
    cursor_ = passFirst_ = params_.appFirst;
    passLast_ = params_.appLast;
    sumSent_ = false;
    state_ = kAppWrite;
    return;
  }
  if (awaitingReply_) {
    const int b = ReadByte();
    if (b == kBlockAck) {
      awaitingReply_ = false;
      replyTimer_.Start(params_.blockTimeoutMs);
    } else if (b >= 0) {
      awaitingReply_ = false;
      cursor_ = passFirst_ = params_.bootFirst;
      passLast_ = params_.bootLast;
      totalUnits_ -= CountBlocks(params_.bootFirst, params_.bootLast, false) - compareFrames_;
      state_ = kBootWrite;
      return;
    }
  }
  if (!awaitingReply_ && cursor_ <= params_.bootLast && !port_->HasWriteError()) {
    replyTimer_.Start(params_.blockTimeoutMs);
    SendBlock(cursor_, clsPacket::kCmdCompare);
    ++doneUnits_;
    ++compareFrames_;
    UpdateProgress();
    cursor_ += params_.blockSize;
  }
  if (!awaitingReply_ && cursor_ > params_.bootLast) {
    // Unchanged: its blocks will not be written.
    totalUnits_ -= CountBlocks(params_.bootFirst, params_.bootLast, true);
    EnterApplicationPass();
    state_ = kAppWrite;
  }
}

void clsMainSeq::StBootWrite() {
  if (!TakeAck()) return;
  WriteNonBlankBlocks();
  if (!awaitingReply_ && cursor_ > passLast_) {
    EnterApplicationPass();
    state_ = kAppWrite;
  }
}

void clsMainSeq::StAppWrite() {
  if (!TakeAck()) return;
  if (WritesBootArea()) {
    WriteNonBlankBlocks();
  } else {
    WriteEveryBlock();
  }
  if (!awaitingReply_ && cursor_ > passLast_) state_ = kRomWSum;
}

// The DSPs sent their check-sum with the blocks and now only wait for the
// radio's final confirmation.
void clsMainSeq::StRomWSum() {
  if (!awaitingReply_) {
    if (WritesBootArea()) SendSum();
    awaitingReply_ = true;
    return;
  }
  if (TakeReply(kBlockAck, kEvWriteFailed) != Reply::kWanted) return;
  awaitingReply_ = false;
  // The radio has judged the whole processor good.
  unfinished_.remove(target_);
  state_ = kEndFrame;
}

void clsMainSeq::StEndFrame() {
  packet_->BuildEndFrame();
  SendFrame();
  replyTimer_.Start(params_.finishWaitMs);
  state_ = kFinishWait;
}

// After the MAIN CPU and the DV DSP the radio's port disappears while the
// processor restarts; the others come back on the open port.
void clsMainSeq::StFinishWait() {
  const bool portVanishes = target_ == kMainCpu || target_ == kDvDsp;
  if (portVanishes) ClosePort();
  if (replyTimer_.Remaining() != 0) return;
  if (portVanishes) {
    event_ = kEvReconnectNeeded;
    state_ = kAwaitReconnect;
  } else {
    state_ = kLinkOn;
  }
}

// ---- States: the end ----

void clsMainSeq::StLeave() {
  SendByte(kLeaveBoot);
  state_ = kCompleted;
}

void clsMainSeq::StCompleted() {
  writing_ = false;
  state_ = kIdle;
  event_ = kEvFinished;
}
