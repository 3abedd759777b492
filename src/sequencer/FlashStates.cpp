// The flash writing phase of UpdateSequencer: the boot area compared and, if
// it differs, rewritten; the application pass; the check-sum; the end frame
// and the processor's restart.
#include "sequencer/BootProtocol.h"
#include "sequencer/FrameEncoder.h"
#include "sequencer/MemoryImage.h"
#include "sequencer/UpdateSequencer.h"

namespace {

constexpr uint32_t kSetupPauseMs = 300;  // the loader prepares the flash

}  // namespace

// ---- Frames and progress ----

void UpdateSequencer::updateProgress() {
  if (totalUnits_ > 0) progress_ = doneUnits_ * 255 / totalUnits_;
}

void UpdateSequencer::enterApplicationPass() {
  pass_ = applicationPass(targetInfo_);
  cursor_ = pass_.first;
}

// The acknowledgement of the outstanding write or check-sum frame; false
// when the radio refused it (the run has then failed).
bool UpdateSequencer::takeAck() {
  if (!awaitingReply_) return true;
  const EchoLink::Reply reply = takeReply(kBlockAck, Event::WriteFailed);
  if (reply == EchoLink::Reply::Wanted) {
    awaitingReply_ = false;
    ++doneUnits_;
    updateProgress();
    replyTimer_.start(targetInfo_.blockTimeoutMs);
  }
  return reply != EchoLink::Reply::Other;
}

void UpdateSequencer::sendFrame() {
  const int32_t n = encoder_->frameLength();
  if (sendBuffer_.size() < static_cast<size_t>(n)) sendBuffer_.resize(n);
  encoder_->copyFrame(sendBuffer_.data());
  link_.send(std::span<const uint8_t>(sendBuffer_.data(), n));
}

void UpdateSequencer::sendBlock(int32_t address, uint8_t command) {
  awaitFrame(command == FrameEncoder::kCmdCompare ? FailureRecord::Frame::Compare : FailureRecord::Frame::Write,
             static_cast<uint32_t>(address));
  firmware_->read(address, targetInfo_.blockSize, blockBuffer_.data());
  encoder_->buildDataFrame(blockBuffer_.data(), address, targetInfo_.blockSize, command);
  sendFrame();
  awaitingReply_ = true;
}

void UpdateSequencer::sendSum() {
  awaitFrame(FailureRecord::Frame::Checksum);
  encoder_->buildSumFrame(firmware_->sum16(targetInfo_.sumFirst, targetInfo_.sumLast));
  sendFrame();
  awaitingReply_ = true;
}

// Blank blocks are passed over without a frame: the loader erased them.
void UpdateSequencer::writeNonBlankBlocks() {
  while (!awaitingReply_ && cursor_ <= pass_.last && !port_.hasWriteError()) {
    if (!firmware_->isBlank(cursor_, targetInfo_.blockSize)) {
      sendBlock(cursor_, FrameEncoder::kCmdWrite);
    }
    cursor_ += targetInfo_.blockSize;
  }
}

// The DSPs take every block, and their check-sum just before the last one.
void UpdateSequencer::writeEveryBlock() {
  while (!awaitingReply_ && cursor_ <= pass_.last && !port_.hasWriteError()) {
    if (cursor_ + targetInfo_.blockSize > pass_.last && !sumSent_) {
      sumSent_ = true;
      sendSum();
    } else {
      sendBlock(cursor_, FrameEncoder::kCmdWrite);
      cursor_ += targetInfo_.blockSize;
    }
  }
}

// ---- States ----

void UpdateSequencer::prepareFlash() {
  replyTimer_.start(targetInfo_.blockTimeoutMs);
  setupTimer_.start(kSetupPauseMs);
  doneUnits_ += targetInfo_.loaderWeight + targetInfo_.setupWeight;
  updateProgress();
  port_.setBaudRate(kLinkBaud);
  link_.flush();
  awaitingReply_ = false;
  state_ = SequencerState::AwaitFlashPrepared;
}

void UpdateSequencer::awaitFlashPrepared() {
  if (setupTimer_.remaining() != 0) return;
  replyTimer_.start(targetInfo_.blockTimeoutMs);
  state_ = SequencerState::ChooseWritePlan;
}

void UpdateSequencer::chooseWritePlan() {
  state_ = writesBootArea(targetInfo_) ? SequencerState::StartBootCompare
                                       : SequencerState::CompareBootBlocks;
}

void UpdateSequencer::startBootCompare() {
  cursor_ = targetInfo_.bootFirst;
  state_ = SequencerState::CompareBootBlocks;
}

// One compare frame per boot block, blank or not. The first block the radio
// does not confirm means the boot area differs and is rewritten whole.
void UpdateSequencer::compareBootBlocks() {
  if (!targetInfo_.hasBootArea()) {
    enterApplicationPass();
    sumSent_ = false;
    state_ = SequencerState::WriteApplicationBlocks;
    return;
  }
  if (awaitingReply_) {
    awaited_ = kBlockAck;
    awaitedIn_ = state_;
    const std::optional<uint8_t> b = link_.readByte();
    if (b == kBlockAck) {
      awaitingReply_ = false;
      replyTimer_.start(targetInfo_.blockTimeoutMs);
    } else if (b) {
      awaitingReply_ = false;
      pass_ = bootArea(targetInfo_);
      cursor_ = pass_.first;
      // Its blocks are written instead of compared further.
      totalUnits_ -= countBlocks(*firmware_, targetInfo_, pass_, Blocks::All) - compareFrames_;
      state_ = SequencerState::WriteBootBlocks;
      return;
    }
  }
  if (!awaitingReply_ && cursor_ <= targetInfo_.bootLast && !port_.hasWriteError()) {
    replyTimer_.start(targetInfo_.blockTimeoutMs);
    sendBlock(cursor_, FrameEncoder::kCmdCompare);
    ++doneUnits_;
    ++compareFrames_;
    updateProgress();
    cursor_ += targetInfo_.blockSize;
  }
  if (!awaitingReply_ && cursor_ > targetInfo_.bootLast) {
    // Unchanged: its blocks will not be written.
    totalUnits_ -= countBlocks(*firmware_, targetInfo_, bootArea(targetInfo_), Blocks::NonBlank);
    enterApplicationPass();
    state_ = SequencerState::WriteApplicationBlocks;
  }
}

void UpdateSequencer::writeBootBlocks() {
  if (!takeAck()) return;
  writeNonBlankBlocks();
  if (!awaitingReply_ && cursor_ > pass_.last) {
    enterApplicationPass();
    state_ = SequencerState::WriteApplicationBlocks;
  }
}

void UpdateSequencer::writeApplicationBlocks() {
  if (!takeAck()) return;
  if (writesBootArea(targetInfo_)) {
    writeNonBlankBlocks();
  } else {
    writeEveryBlock();
  }
  if (!awaitingReply_ && cursor_ > pass_.last) state_ = SequencerState::SendChecksum;
}

// The DSPs sent their check-sum with the blocks and now only wait for the
// radio's final confirmation.
void UpdateSequencer::sendChecksum() {
  if (!awaitingReply_) {
    // The DSPs' check-sum went with the blocks; its verdict is what comes.
    if (writesBootArea(targetInfo_)) sendSum();
    awaitFrame(FailureRecord::Frame::Checksum);
    awaitingReply_ = true;
    return;
  }
  if (takeReply(kBlockAck, Event::WriteFailed) != EchoLink::Reply::Wanted) return;
  awaitingReply_ = false;
  // The radio has judged the whole processor good.
  unfinished_.remove(target_);
  state_ = SequencerState::SendEndFrame;
}

void UpdateSequencer::sendEndFrame() {
  encoder_->buildEndFrame();
  sendFrame();
  replyTimer_.start(targetInfo_.finishWaitMs);
  state_ = SequencerState::AwaitRestart;
}

// After the MAIN CPU and the DV DSP the radio's port disappears while the
// processor restarts; the others come back on the open port.
void UpdateSequencer::awaitRestart() {
  const bool portVanishes = target_ == Processor::MainCpu || target_ == Processor::DvDsp;
  if (portVanishes) closePort();
  if (replyTimer_.remaining() != 0) return;
  if (portVanishes) {
    event_ = Event::ReconnectNeeded;
    state_ = SequencerState::AwaitReconnect;
  } else {
    state_ = SequencerState::RaiseLink;
  }
}
