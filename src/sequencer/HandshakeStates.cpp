// The hand-shake phase of UpdateSequencer: the processor is selected, the
// access code given, the link tested, and the model code and the version
// string accepted.
#include <cstring>
#include <span>

#include "sequencer/BootProtocol.h"
#include "sequencer/FrameEncoder.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/UpdateSequencer.h"

namespace {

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
constexpr uint8_t kUnknownModel = 0;

constexpr char kDspVersionString[] = "0.00-000";
constexpr int32_t kVersionStringLength = sizeof kDspVersionString - 1;

}  // namespace

// The code of the model text in the firmware image, kUnknownModel when the
// image holds a text of no known model.
uint8_t UpdateSequencer::modelCode() const {
  if (targetInfo_.modelLocation < 0) return kModelWithoutText;
  uint8_t text[sizeof kModels[0].text];
  firmware_->read(targetInfo_.modelLocation, sizeof text, text);
  for (const ModelText& model : kModels) {
    if (std::memcmp(text, model.text, sizeof text) == 0) return model.code;
  }
  return kUnknownModel;
}

void UpdateSequencer::prepareSelection() {
  frame_.reset();
  frameAddress_.reset();
  linkUp();
  replyTimer_.start(kReplyMs);
  state_ = SequencerState::SelectProcessor;
}

void UpdateSequencer::selectProcessor() {
  if (readUntil(kAccepted)) {
    replyTimer_.start(kReplyMs);
    if (target_ == Processor::MainCpu) event_ = Event::WritingMainCpu;
    state_ = SequencerState::SendAccessCode;
    return;
  }
  link_.pollRequest({&targetInfo_.selectByte, 1});
}

void UpdateSequencer::sendAccessCode() {
  writing_ = true;
  if (readUntil(kAccessGranted)) {
    state_ = SequencerState::SendZeroProbe;
    return;
  }
  link_.pollRequest({reinterpret_cast<const uint8_t*>(targetInfo_.accessCode),
                     std::strlen(targetInfo_.accessCode)});
}

void UpdateSequencer::sendZeroProbe() {
  replyTimer_.start(kReplyMs);
  link_.discardInput();
  link_.send(kLinkZero);
  state_ = SequencerState::AwaitZeroProbe;
}

// Stray bytes before the zero's answer are dropped; the answer counts only
// once the probe has left the port.
void UpdateSequencer::awaitZeroProbe() {
  if (port_.pendingCount() == 0 && readUntil(kLinkZero)) {
    state_ = SequencerState::SendInvertedProbe;
  }
}

void UpdateSequencer::sendInvertedProbe() {
  const uint32_t v = random_() % 65536;
  linkByte_ = static_cast<uint8_t>(v / 255 + v % 255);
  link_.send(linkByte_);
  state_ = SequencerState::AwaitInvertedProbe;
}

void UpdateSequencer::awaitInvertedProbe() {
  const uint8_t inverted = linkByte_ ^ 0xFF;
  if (takeReply(inverted, Event::LinkTestFailed) == EchoLink::Reply::Wanted) {
    state_ = SequencerState::SendModelCode;
  }
}

// The model code, mixed with the link byte, seeds the scrambler of every
// byte that follows the version string.
void UpdateSequencer::sendModelCode() {
  const uint8_t code = modelCode();
  if (code == kUnknownModel) {
    fail(Event::CannotUpdate, FailureRecord::Cause::UnknownModel);
    return;
  }
  encoder_->setScramble(code ^ linkByte_, targetInfo_.scrambleSeed);
  link_.send(code);
  state_ = SequencerState::AwaitModelAccepted;
}

void UpdateSequencer::awaitModelAccepted() {
  if (takeReply(kAccepted, Event::CannotUpdate) == EchoLink::Reply::Wanted) {
    state_ = SequencerState::SendVersionText;
  }
}

// Exactly 8 characters: the processors with a loader send their image's
// version text, the DSPs a fixed one.
void UpdateSequencer::sendVersionText() {
  uint8_t text[kMaxVersionLength];
  std::memcpy(text, kDspVersionString, kVersionStringLength);
  if (writesBootArea(targetInfo_)) readImageVersion(*firmware_, targetInfo_, text);
  link_.send(std::span<const uint8_t>(text, kVersionStringLength));
  state_ = SequencerState::AwaitVersionAccepted;
}

void UpdateSequencer::awaitVersionAccepted() {
  if (takeReply(kAccepted, Event::CannotUpdate) != EchoLink::Reply::Wanted) return;
  doneUnits_ = 0;
  compareFrames_ = 0;
  totalUnits_ = computeTotalUnits(*firmware_, targetInfo_);
  if (targetInfo_.hasBootArea()) {
    state_ = SequencerState::SendLoaderLength;
  } else {
    replyTimer_.start(targetInfo_.connectTimeoutMs);
    state_ = SequencerState::AwaitLoaderRunning;
  }
}
