#include "sequencer/UpdateSequencer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/FrameEncoder.h"
#include "serial/ByteQueue.h"
#include "serial/SerialPort.h"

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
constexpr uint32_t kLoaderRoom = SerialPort::kOutQueueSize / 2;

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

const UpdateSequencer::Action UpdateSequencer::kActions[kCompleted + 1] = {
    &UpdateSequencer::noAction,  // WaitEcho: never entered
    &UpdateSequencer::startUp,
    &UpdateSequencer::resetLink,
    &UpdateSequencer::standBy,
    &UpdateSequencer::stayIdle,
    &UpdateSequencer::awaitConfirmation,
    &UpdateSequencer::startUpdate,
    &UpdateSequencer::openPort,
    &UpdateSequencer::retryOpenPort,
    &UpdateSequencer::raiseLink,
    &UpdateSequencer::requestVersions,
    &UpdateSequencer::compareVersions,
    &UpdateSequencer::pickNextProcessor,
    &UpdateSequencer::loadImages,
    &UpdateSequencer::prepareSelection,
    &UpdateSequencer::selectProcessor,
    &UpdateSequencer::sendAccessCode,
    &UpdateSequencer::sendZeroProbe,
    &UpdateSequencer::awaitZeroProbe,
    &UpdateSequencer::sendInvertedProbe,
    &UpdateSequencer::awaitInvertedProbe,
    &UpdateSequencer::sendModelCode,
    &UpdateSequencer::awaitModelAccepted,
    &UpdateSequencer::sendVersionText,
    &UpdateSequencer::awaitVersionAccepted,
    &UpdateSequencer::sendLoaderLength,
    &UpdateSequencer::awaitLengthHigh,
    &UpdateSequencer::awaitLengthLow,
    &UpdateSequencer::sendLoaderBytes,
    &UpdateSequencer::awaitLoaderRunning,
    &UpdateSequencer::prepareFlash,
    &UpdateSequencer::awaitFlashPrepared,
    &UpdateSequencer::chooseWritePlan,
    &UpdateSequencer::startBootCompare,
    &UpdateSequencer::compareBootBlocks,
    &UpdateSequencer::writeBootBlocks,
    &UpdateSequencer::writeApplicationBlocks,
    &UpdateSequencer::sendChecksum,
    &UpdateSequencer::sendEndFrame,
    &UpdateSequencer::awaitRestart,
    &UpdateSequencer::noAction,  // AwaitReconnect: until Start
    &UpdateSequencer::releaseBootLoader,
    &UpdateSequencer::finishUpdate,
};

UpdateSequencer::UpdateSequencer(UnfinishedProcessors::NoticeHandler notice,
                                 std::filesystem::path recordFile,
                                 std::optional<uint32_t> linkSeed)
    : port_(std::make_unique<SerialPort>()),
      packet_(std::make_unique<FrameEncoder>()),
      echo_(std::make_unique<ByteQueue>()),
      random_(linkSeed.value_or(static_cast<uint32_t>(
          std::chrono::system_clock::now().time_since_epoch().count()))),
      unfinished_(std::move(recordFile), std::move(notice)) {
  params_.connectTimeoutMs = 8000;
  params_.blockTimeoutMs = 5000;
}

UpdateSequencer::~UpdateSequencer() = default;

// ---- Interface of the main window ----

int32_t UpdateSequencer::step() {
  if (echoPending()) {
    // An echo still missing when the reply time is up is a broken link; the
    // final 0x06 need not come back, though.
    if (state_ >= kRaiseLink && replyTimer_.remaining() == 0) {
      if (state_ == kCompleted) {
        echo_->reset();
      } else {
        failByState();
      }
    }
  } else {
    runState();
  }
  // A run that has already failed keeps the failure that ended it.
  if (state_ != kStandby && port_->hasWriteError()) failByState();
  if (event_ != kEvNone) {
    echo_->reset();
    if (event_ < kEvWritingTarget) writing_ = false;
  }
  return event_;
}

void UpdateSequencer::clearEvent() { event_ = kEvNone; }

int32_t UpdateSequencer::getState() const { return state_; }

bool UpdateSequencer::isIdle() const {
  return state_ == kStandby || state_ == kIdle || state_ == kAwaitConfirmation;
}

int32_t UpdateSequencer::getProgress() const { return progress_; }

int32_t UpdateSequencer::getTotalSeconds() const { return totalSeconds_; }

int32_t UpdateSequencer::getTarget() const { return target_; }

bool UpdateSequencer::isWriting() const { return writing_; }

void UpdateSequencer::setPort(int32_t port) { portNumber_ = port; }

void UpdateSequencer::start() {
  if (state_ == kAwaitReconnect) {
    state_ = kStartUpdate;
    return;
  }
  // Only a Start that answers the update question keeps the comparison.
  // After a failure, states 3 and 4 forget it one step later; a Start that
  // comes first must still begin with a fresh version block.
  if (state_ == kStandby || state_ == kIdle) versionsRead_ = false;
  state_ = kStartUpdate;
  regionFlag_ = 0;
  if (!versionsRead_) {
    target_ = 0;
    totalSeconds_ = 0;
  }
}

void UpdateSequencer::releaseRadio() {
  closePort();
  if (!port_->open(portNumber_, kPortSettings)) return;
  port_->setBaudRate(kLinkBaud);
  flush();
  port_->send(&kLeaveBoot, 1);
  closePort();
}

// ---- Step frame ----

// Every byte sent comes back on the line before the radio's answer; a state
// runs only when all of them are back and equal to what was sent.
bool UpdateSequencer::echoPending() {
  const int32_t expected = echo_->length();
  if (expected == 0) return false;
  if (port_->inCount() < static_cast<uint32_t>(expected)) return true;
  uint8_t chunk[256];
  for (int32_t left = expected; left > 0;) {
    const uint32_t want = std::min<uint32_t>(left, sizeof chunk);
    const uint32_t got = port_->read(chunk, want);
    for (uint32_t i = 0; i < got; ++i) {
      if (chunk[i] != echo_->popFront()) {
        failByState();
        return true;
      }
    }
    if (got < want) {  // the driver gave less than it reported
      failByState();
      return true;
    }
    left -= static_cast<int32_t>(got);
  }
  return false;
}

namespace {

// States whose wait for the radio ends in a failure when the reply timer
// runs out.
bool failsOnTimeout(int32_t state) {
  switch (state) {
    case UpdateSequencer::kSelectProcessor:
    case UpdateSequencer::kSendAccessCode:
    case UpdateSequencer::kAwaitZeroProbe:
    case UpdateSequencer::kAwaitInvertedProbe:
    case UpdateSequencer::kAwaitModelAccepted:
    case UpdateSequencer::kAwaitVersionAccepted:
    case UpdateSequencer::kAwaitLengthHigh:
    case UpdateSequencer::kAwaitLengthLow:
    case UpdateSequencer::kSendLoaderBytes:
    case UpdateSequencer::kAwaitLoaderRunning:
    case UpdateSequencer::kCompareBootBlocks:
    case UpdateSequencer::kWriteBootBlocks:
    case UpdateSequencer::kWriteApplicationBlocks:
    case UpdateSequencer::kSendChecksum:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A time-out counts only in a step that left the state unchanged, so a
// state that just moved on is never failed by the previous wait's timer.
void UpdateSequencer::runState() {
  const int32_t before = state_;
  (this->*kActions[before])();
  if (state_ != before) return;
  if (before == kRequestVersions && replyTimer_.remaining() == 0) {
    event_ = kEvNoVersionBlock;
    state_ = kIdle;
  } else if (failsOnTimeout(before) && replyTimer_.remaining() == 0) {
    failByState();
  }
}

void UpdateSequencer::failByState() {
  switch (state_) {
    case kSelectProcessor:
    case kSendAccessCode:
      fail(kEvNoBootAnswer);
      break;
    case kAwaitZeroProbe:
    case kAwaitInvertedProbe:
      fail(kEvLinkTestFailed);
      break;
    case kAwaitModelAccepted:
      fail(kEvModelNoAnswer);
      break;
    case kAwaitVersionAccepted:
      fail(kEvVersionNoAnswer);
      break;
    case kAwaitLengthHigh:
    case kAwaitLengthLow:
    case kSendLoaderBytes:
    case kAwaitLoaderRunning:
      fail(kEvLoaderFailed);
      break;
    case kChooseWritePlan:
    case kCompareBootBlocks:
    case kWriteBootBlocks:
    case kWriteApplicationBlocks:
    case kSendChecksum:
      fail(kEvWriteFailed);
      break;
    case kStartBootCompare:
      fail(kEvWriteSetupFailed);
      break;
    default:
      fail(kEvLinkError);
      break;
  }
}

void UpdateSequencer::fail(int32_t event) {
  event_ = event;
  state_ = kStandby;
}

// ---- Link helpers ----

void UpdateSequencer::closePort() {
  if (!port_->isOpen()) return;
  port_->setDtrControl(SerialPort::kLineDisable);
  port_->setRtsControl(SerialPort::kLineDisable);
  port_->close();
}

// Lets stray input arrive, then drops it. One of the few places that hold
// the caller's thread.
void UpdateSequencer::flush() {
  if (!port_->isOpen()) return;
  std::this_thread::sleep_for(kFlushWait);
  discardInput();
}

void UpdateSequencer::discardInput() {
  uint8_t sink[256];
  for (uint32_t dropped = 0; dropped < kFlushMaxBytes;) {
    const uint32_t got =
        port_->read(sink, std::min<uint32_t>(sizeof sink, kFlushMaxBytes - dropped));
    if (got == 0) return;
    dropped += got;
  }
}

// Opens at 9600 baud as the boot loader expects on connection, then moves
// to the link speed; the modem lines stay off until the link comes up.
bool UpdateSequencer::openAtBootSpeed() {
  port_->setDtrControl(SerialPort::kLineDisable);
  port_->setRtsControl(SerialPort::kLineDisable);
  if (!port_->open(portNumber_, kPortSettings)) return false;
  flush();
  port_->setBaudRate(kLinkBaud);
  flush();
  return true;
}

void UpdateSequencer::linkUp() {
  port_->setDtrControl(SerialPort::kLineEnable);
  port_->setRtsControl(SerialPort::kLineEnable);
  port_->setBaudRate(kLinkBaud);
  flush();
  echo_->reset();
}

void UpdateSequencer::sendEchoed(const uint8_t* bytes, int32_t n) {
  port_->send(bytes, n);
  echo_->append(bytes, n);
}

void UpdateSequencer::sendByte(uint8_t b) { sendEchoed(&b, 1); }

void UpdateSequencer::sendFrame() {
  const int32_t n = packet_->frameLength();
  if (sendBuffer_.size() < static_cast<size_t>(n)) sendBuffer_.resize(n);
  packet_->copyFrame(sendBuffer_.data());
  sendEchoed(sendBuffer_.data(), n);
}

int UpdateSequencer::readByte() {
  uint8_t b = 0;
  return port_->read(&b, 1) == 1 ? b : -1;
}

// The next byte of the radio's answer, when one has come: any byte but the
// wanted one fails the run with the given event.
UpdateSequencer::Reply UpdateSequencer::takeReply(uint8_t wanted, int32_t refusedEvent) {
  const int b = readByte();
  if (b < 0) return Reply::kNone;
  if (b == wanted) return Reply::kWanted;
  fail(refusedEvent);
  return Reply::kRefused;
}

// Reads what has arrived until the wanted byte; other bytes are dropped.
bool UpdateSequencer::readUntil(uint8_t wanted) {
  for (int b = readByte(); b >= 0; b = readByte()) {
    if (b == wanted) return true;
  }
  return false;
}

// A request repeated every 100 ms while the radio stays silent.
void UpdateSequencer::pollRequest(const uint8_t* bytes, int32_t n) {
  if (port_->inCount() != 0 || pollTimer_.remaining() != 0) return;
  sendEchoed(bytes, n);
  pollTimer_.start(kPollMs);
}

// ---- Targets and progress ----

// The first target whose version differs or whose writing was cut short
// (kNoTargetLeft when none), stopping at a malformed block or a variant that
// may not be updated.
int32_t UpdateSequencer::firstDifferingTarget(bool& malformed) {
  for (int32_t t = kFirstTarget; t <= kLastTarget; ++t) {
    const int32_t result = compareTarget(versionBlock_, t, regionFlag_, malformed);
    if (malformed || regionFlag_ != 0 || result != 0 || unfinished_.contains(t)) return t;
  }
  return kNoTargetLeft;
}

uint8_t UpdateSequencer::modelCode() const {
  if (params_.modelLocation < 0) return kModelWithoutText;
  uint8_t text[sizeof kModels[0].text];
  firmware_->read(params_.modelLocation, sizeof text, text);
  for (const ModelText& model : kModels) {
    if (std::memcmp(text, model.text, sizeof text) == 0) return model.code;
  }
  return 0;
}

// Targets 1 to 3 skip blank blocks and write their boot area apart; the
// DSPs take every block of their application area.
bool UpdateSequencer::writesBootArea() const { return target_ >= kMainCpu && target_ <= kSubCpu; }

// The application area without the boot area: the MAIN CPU's boot area is
// at the top of its application area, the CONTROLLER CPU's at the bottom.
void UpdateSequencer::applicationPass(int32_t& first, int32_t& last) const {
  const int32_t bootSpan = params_.bootLast - params_.bootFirst;
  first = params_.appFirst;
  last = params_.appLast;
  if (target_ == kMainCpu) last = params_.appLast - bootSpan - 1;
  if (target_ == kControllerCpu) first = bootSpan + params_.appFirst + 1;
}

void UpdateSequencer::enterApplicationPass() {
  applicationPass(passFirst_, passLast_);
  cursor_ = passFirst_;
}

int32_t UpdateSequencer::countBlocks(int32_t first, int32_t last, bool nonBlankOnly) const {
  int32_t count = 0;
  for (int64_t a = first; a <= last; a += params_.blockSize) {
    if (!nonBlankOnly || !firmware_->isBlank(static_cast<int32_t>(a), params_.blockSize)) ++count;
  }
  return count;
}

// Units of one target run: loader, setup, and one per frame that is
// acknowledged (compare frames count when sent).
void UpdateSequencer::computeTotalUnits() {
  int32_t blocks = 0;
  if (writesBootArea()) {
    int32_t first = 0;
    int32_t last = 0;
    applicationPass(first, last);
    blocks = countBlocks(params_.bootFirst, params_.bootLast, false) +
             countBlocks(params_.bootFirst, params_.bootLast, true) +
             countBlocks(first, last, true);
  } else {
    const int32_t bytes = params_.appLast + 1 - params_.appFirst;
    blocks = (bytes + params_.blockSize - 1) / params_.blockSize + 1;  // + check-sum frame
  }
  totalUnits_ = params_.loaderWeight + params_.setupWeight + blocks;
}

void UpdateSequencer::updateProgress() {
  if (totalUnits_ > 0) progress_ = doneUnits_ * 255 / totalUnits_;
}

// ---- Writing ----

// The acknowledgement of the outstanding write or check-sum frame; false
// when the radio refused it (the run has then failed).
bool UpdateSequencer::takeAck() {
  if (!awaitingReply_) return true;
  const Reply reply = takeReply(kBlockAck, kEvWriteFailed);
  if (reply == Reply::kWanted) {
    awaitingReply_ = false;
    ++doneUnits_;
    updateProgress();
    replyTimer_.start(params_.blockTimeoutMs);
  }
  return reply != Reply::kRefused;
}

void UpdateSequencer::sendBlock(int32_t address, uint8_t command) {
  firmware_->read(address, params_.blockSize, blockBuffer_.data());
  packet_->buildDataFrame(blockBuffer_.data(), address, params_.blockSize, command);
  sendFrame();
  awaitingReply_ = true;
}

void UpdateSequencer::sendSum() {
  packet_->buildSumFrame(firmware_->sum16(params_.sumFirst, params_.sumLast));
  sendFrame();
  awaitingReply_ = true;
}

// Blank blocks are passed over without a frame: the loader erased them.
void UpdateSequencer::writeNonBlankBlocks() {
  while (!awaitingReply_ && cursor_ <= passLast_ && !port_->hasWriteError()) {
    if (!firmware_->isBlank(cursor_, params_.blockSize)) sendBlock(cursor_, FrameEncoder::kCmdWrite);
    cursor_ += params_.blockSize;
  }
}

// The DSPs take every block, and their check-sum just before the last one.
void UpdateSequencer::writeEveryBlock() {
  while (!awaitingReply_ && cursor_ <= passLast_ && !port_->hasWriteError()) {
    if (cursor_ + params_.blockSize > passLast_ && !sumSent_) {
      sumSent_ = true;
      sendSum();
    } else {
      sendBlock(cursor_, FrameEncoder::kCmdWrite);
      cursor_ += params_.blockSize;
    }
  }
}

// ---- States: connection and versions ----

void UpdateSequencer::noAction() {}

void UpdateSequencer::startUp() { state_ = kResetLink; }

void UpdateSequencer::resetLink() {
  closePort();
  progress_ = 0;
  state_ = kStandby;
}

void UpdateSequencer::standBy() {
  closePort();
  state_ = kIdle;
}

void UpdateSequencer::stayIdle() {
  versionsRead_ = false;
  closePort();
  progress_ = 0;
}

void UpdateSequencer::awaitConfirmation() {
  closePort();
  progress_ = 0;
}

void UpdateSequencer::startUpdate() {
  if (target_ != kMainCpu) closePort();
  state_ = kOpenPort;
}

void UpdateSequencer::openPort() {
  if (openAtBootSpeed()) {
    state_ = kRaiseLink;
    return;
  }
  replyTimer_.start(kOpenRetryMs);
  state_ = kRetryOpenPort;
}

void UpdateSequencer::retryOpenPort() {
  if (replyTimer_.remaining() != 0) return;
  if (openAtBootSpeed()) {
    state_ = kRaiseLink;
  } else {
    fail(kEvComOpenFailed);
  }
}

void UpdateSequencer::raiseLink() {
  linkUp();
  pollTimer_.start(0);
  replyTimer_.start(kReplyMs);
  state_ = kRequestVersions;
}

// The block is taken only when exactly 36 bytes wait: more means the radio
// answered something else (or twice), which fails at once.
void UpdateSequencer::requestVersions() {
  const uint32_t waiting = port_->inCount();
  if (waiting == kVersionBlockSize) {
    if (port_->read(versionBlock_.data(), kVersionBlockSize) == kVersionBlockSize) {
      state_ = versionsRead_ ? kPickNextProcessor : kCompareVersions;
    } else {
      replyTimer_.start(0);
    }
  } else if (waiting > kVersionBlockSize) {
    replyTimer_.start(0);
  } else if (waiting == 0) {
    pollRequest(&kVersionRequest, 1);
  }
}

// One older or blank target asks for an update even when others are newer;
// only when every differing target is newer is it a downgrade. A target cut
// short counts as older whatever it reports: its version may have been
// written before the rest of it.
void UpdateSequencer::compareVersions() {
  enum { kSame, kNewer, kOlder } decision = kSame;
  bool malformed = false;
  uint8_t mainRegion = 0;
  for (int32_t t = kFirstTarget; t <= kLastTarget; ++t) {
    int32_t result = compareTarget(versionBlock_, t, regionFlag_, malformed);
    if (malformed) break;
    if (t == kMainCpu) mainRegion = regionFlag_;
    if (t == kSubCpu && regionFlag_ != mainRegion) break;
    if (unfinished_.contains(t)) result = -1;
    if (result == 0) continue;
    totalSeconds_ += findTarget(t)->timeWeightSeconds;
    if (result < 0) {
      decision = kOlder;
    } else if (decision == kSame) {
      decision = kNewer;
    }
  }
  if (malformed || regionFlag_ != 0 || regionFlag_ != mainRegion) {
    event_ = kEvCannotUpdate;
    target_ = kTargetRefused;
    state_ = kReleaseBootLoader;
    return;
  }
  versionsRead_ = true;
  if (decision == kSame) {
    state_ = kReleaseBootLoader;
    return;
  }
  event_ = decision == kNewer ? kEvConfirmDowngrade : kEvConfirmUpdate;
  state_ = kAwaitConfirmation;
}

void UpdateSequencer::pickNextProcessor() {
  bool malformed = false;
  const int32_t next = firstDifferingTarget(malformed);
  if (malformed) {
    event_ = kEvBadVersionBlock;
    target_ = next;
    state_ = kIdle;
  } else if (regionFlag_ != 0) {
    event_ = kEvCannotUpdate;
    target_ = kTargetRefused;
    state_ = kReleaseBootLoader;
  } else if (next == kNoTargetLeft) {
    state_ = kReleaseBootLoader;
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
void UpdateSequencer::loadImages() {
  const TargetInfo* info = findTarget(target_);
  if (info == nullptr || !loadTargetImages(*info, loader_, firmware_)) {
    fail(kEvLoaderFailed);
    return;
  }
  params_ = *info;
  blockBuffer_.assign(params_.blockSize, 0);
  // Recorded before the hand-shake, so before any byte that can change the
  // flash; the file is flushed to the disk here, which may take a moment.
  unfinished_.add(target_);
  state_ = kPrepareSelection;
}

// ---- States: hand-shake ----

void UpdateSequencer::prepareSelection() {
  linkUp();
  replyTimer_.start(kReplyMs);
  state_ = kSelectProcessor;
}

void UpdateSequencer::selectProcessor() {
  if (readUntil(kAccepted)) {
    replyTimer_.start(kReplyMs);
    if (target_ == kMainCpu) event_ = kEvWritingTarget;
    state_ = kSendAccessCode;
    return;
  }
  pollRequest(&params_.selectByte, 1);
}

void UpdateSequencer::sendAccessCode() {
  writing_ = true;
  if (readUntil(kAccessGranted)) {
    state_ = kSendZeroProbe;
    return;
  }
  pollRequest(reinterpret_cast<const uint8_t*>(params_.accessCode),
              static_cast<int32_t>(std::strlen(params_.accessCode)));
}

void UpdateSequencer::sendZeroProbe() {
  replyTimer_.start(kReplyMs);
  discardInput();
  sendByte(kLinkZero);
  state_ = kAwaitZeroProbe;
}

void UpdateSequencer::awaitZeroProbe() {
  if (port_->pendingCount() == 0 && readUntil(kLinkZero)) state_ = kSendInvertedProbe;
}

void UpdateSequencer::sendInvertedProbe() {
  const uint32_t v = random_() % 65536;
  linkByte_ = static_cast<uint8_t>(v / 255 + v % 255);
  sendByte(linkByte_);
  state_ = kAwaitInvertedProbe;
}

void UpdateSequencer::awaitInvertedProbe() {
  if (takeReply(linkByte_ ^ 0xFF, kEvLinkTestFailed) == Reply::kWanted) state_ = kSendModelCode;
}

// The model code, mixed with the link byte, seeds the scrambler of every
// byte that follows the version string.
void UpdateSequencer::sendModelCode() {
  const uint8_t code = modelCode();
  if (code == 0) {
    fail(kEvCannotUpdate);
    return;
  }
  packet_->setScramble(code ^ linkByte_, params_.scrambleSeed);
  sendByte(code);
  state_ = kAwaitModelAccepted;
}

void UpdateSequencer::awaitModelAccepted() {
  if (takeReply(kAccepted, kEvCannotUpdate) != Reply::kWanted) return;
  awaitingReply_ = false;
  state_ = kSendVersionText;
}

// Exactly 8 characters: the processors with a loader send their image's
// version text, the DSPs a fixed one.
void UpdateSequencer::sendVersionText() {
  uint8_t text[kMaxVersionLength];
  std::memcpy(text, kDspVersionString, kVersionStringLength);
  if (writesBootArea()) readImageVersion(*firmware_, params_, text);
  sendEchoed(text, kVersionStringLength);
  state_ = kAwaitVersionAccepted;
}

void UpdateSequencer::awaitVersionAccepted() {
  if (takeReply(kAccepted, kEvCannotUpdate) != Reply::kWanted) return;
  awaitingReply_ = false;
  doneUnits_ = 0;
  compareFrames_ = 0;
  computeTotalUnits();
  if (params_.hasBootArea()) {
    state_ = kSendLoaderLength;
  } else {
    replyTimer_.start(params_.connectTimeoutMs);
    state_ = kAwaitLoaderRunning;
  }
}

// ---- States: loader ----

void UpdateSequencer::sendLoaderLength() {
  replyTimer_.start(params_.connectTimeoutMs);
  loaderSent_ = 0;
  const int32_t length = loader_->length();
  const uint8_t bytes[2] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  sendEchoed(bytes, 2);
  state_ = kAwaitLengthHigh;
}

// The radio repeats the loader length, high byte first.
void UpdateSequencer::awaitLengthHigh() {
  const uint8_t high = static_cast<uint8_t>(loader_->length() >> 8);
  if (takeReply(high, kEvLoaderFailed) == Reply::kWanted) state_ = kAwaitLengthLow;
}

void UpdateSequencer::awaitLengthLow() {
  const uint8_t low = static_cast<uint8_t>(loader_->length());
  if (takeReply(low, kEvLoaderFailed) == Reply::kWanted) state_ = kSendLoaderBytes;
}

// Runs only when every earlier loader byte has come back, so the burst is
// the whole echo queue.
void UpdateSequencer::sendLoaderBytes() {
  const int32_t length = loader_->length();
  const bool room = port_->pendingCount() < kLoaderRoom;
  for (int32_t burst = 0; room && burst < kLoaderBurst && loaderSent_ < length &&
                          !port_->hasWriteError();
       ++burst) {
    uint8_t b = loader_->byteAt(loader_->lowest() + loaderSent_);
    ++loaderSent_;
    packet_->scramble(&b, 1);
    echo_->pushBack(b);
    if (loaderSent_ == length) {
      state_ = kAwaitLoaderRunning;
      break;
    }
  }
  if (echo_->length() > 0) port_->send(echo_->data(), echo_->length());
  if (totalUnits_ > 0 && length > 0) {
    progress_ = (params_.loaderWeight * loaderSent_ / length + doneUnits_) * 255 / totalUnits_;
  }
}

void UpdateSequencer::awaitLoaderRunning() {
  if (takeReply(kAccepted, kEvLoaderFailed) == Reply::kWanted) state_ = kPrepareFlash;
}

// ---- States: flash writing ----

void UpdateSequencer::prepareFlash() {
  replyTimer_.start(params_.blockTimeoutMs);
  pollTimer_.start(kSetupPauseMs);
  doneUnits_ += params_.loaderWeight + params_.setupWeight;
  updateProgress();
  port_->setBaudRate(kLinkBaud);
  flush();
  awaitingReply_ = false;
  state_ = kAwaitFlashPrepared;
}

void UpdateSequencer::awaitFlashPrepared() {
  if (pollTimer_.remaining() != 0) return;
  replyTimer_.start(params_.blockTimeoutMs);
  state_ = kChooseWritePlan;
}

void UpdateSequencer::chooseWritePlan() { state_ = writesBootArea() ? kStartBootCompare : kCompareBootBlocks; }

void UpdateSequencer::startBootCompare() {
  cursor_ = params_.bootFirst;
  state_ = kCompareBootBlocks;
}

// One compare frame per boot block, blank or not. The first block the radio
// does not confirm means the boot area differs and is rewritten whole.
void UpdateSequencer::compareBootBlocks() {
  if (!params_.hasBootArea()) {
    cursor_ = passFirst_ = params_.appFirst;
    passLast_ = params_.appLast;
    sumSent_ = false;
    state_ = kWriteApplicationBlocks;
    return;
  }
  if (awaitingReply_) {
    const int b = readByte();
    if (b == kBlockAck) {
      awaitingReply_ = false;
      replyTimer_.start(params_.blockTimeoutMs);
    } else if (b >= 0) {
      awaitingReply_ = false;
      cursor_ = passFirst_ = params_.bootFirst;
      passLast_ = params_.bootLast;
      totalUnits_ -= countBlocks(params_.bootFirst, params_.bootLast, false) - compareFrames_;
      state_ = kWriteBootBlocks;
      return;
    }
  }
  if (!awaitingReply_ && cursor_ <= params_.bootLast && !port_->hasWriteError()) {
    replyTimer_.start(params_.blockTimeoutMs);
    sendBlock(cursor_, FrameEncoder::kCmdCompare);
    ++doneUnits_;
    ++compareFrames_;
    updateProgress();
    cursor_ += params_.blockSize;
  }
  if (!awaitingReply_ && cursor_ > params_.bootLast) {
    // Unchanged: its blocks will not be written.
    totalUnits_ -= countBlocks(params_.bootFirst, params_.bootLast, true);
    enterApplicationPass();
    state_ = kWriteApplicationBlocks;
  }
}

void UpdateSequencer::writeBootBlocks() {
  if (!takeAck()) return;
  writeNonBlankBlocks();
  if (!awaitingReply_ && cursor_ > passLast_) {
    enterApplicationPass();
    state_ = kWriteApplicationBlocks;
  }
}

void UpdateSequencer::writeApplicationBlocks() {
  if (!takeAck()) return;
  if (writesBootArea()) {
    writeNonBlankBlocks();
  } else {
    writeEveryBlock();
  }
  if (!awaitingReply_ && cursor_ > passLast_) state_ = kSendChecksum;
}

// The DSPs sent their check-sum with the blocks and now only wait for the
// radio's final confirmation.
void UpdateSequencer::sendChecksum() {
  if (!awaitingReply_) {
    if (writesBootArea()) sendSum();
    awaitingReply_ = true;
    return;
  }
  if (takeReply(kBlockAck, kEvWriteFailed) != Reply::kWanted) return;
  awaitingReply_ = false;
  // The radio has judged the whole processor good.
  unfinished_.remove(target_);
  state_ = kSendEndFrame;
}

void UpdateSequencer::sendEndFrame() {
  packet_->buildEndFrame();
  sendFrame();
  replyTimer_.start(params_.finishWaitMs);
  state_ = kAwaitRestart;
}

// After the MAIN CPU and the DV DSP the radio's port disappears while the
// processor restarts; the others come back on the open port.
void UpdateSequencer::awaitRestart() {
  const bool portVanishes = target_ == kMainCpu || target_ == kDvDsp;
  if (portVanishes) closePort();
  if (replyTimer_.remaining() != 0) return;
  if (portVanishes) {
    event_ = kEvReconnectNeeded;
    state_ = kAwaitReconnect;
  } else {
    state_ = kRaiseLink;
  }
}

// ---- States: the end ----

void UpdateSequencer::releaseBootLoader() {
  sendByte(kLeaveBoot);
  state_ = kCompleted;
}

void UpdateSequencer::finishUpdate() {
  writing_ = false;
  state_ = kIdle;
  event_ = kEvFinished;
}
