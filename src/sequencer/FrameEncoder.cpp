#include "sequencer/FrameEncoder.h"

#include <cstring>

namespace {

constexpr uint8_t kHead = 0xFE;
constexpr uint8_t kTail = 0xFD;
constexpr uint8_t kEscape = 0xFF;
constexpr uint8_t kFirstEscaped = 0xFA;
// FE FE, command, three address bytes, FD: a data frame's bytes besides the
// payload before escaping.
constexpr int32_t kDataFrameOverhead = 7;
// A check-sum or end frame never needs more than this before escaping.
constexpr int32_t kShortFrameRequest = 6;

}  // namespace

FrameEncoder::FrameEncoder() = default;
FrameEncoder::~FrameEncoder() = default;

void FrameEncoder::setScramble(uint8_t s0, uint8_t s1) {
  s0_ = s0;
  s1_ = s1;
}

void FrameEncoder::scramble(uint8_t* buffer, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t plain = buffer[i];
    buffer[i] = static_cast<uint8_t>(plain ^ static_cast<uint8_t>(s0_ + s1_));
    s0_ = plain;
    ++s1_;
  }
}

int32_t FrameEncoder::escape(uint8_t* out, const uint8_t* in, int32_t count) {
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = in[i];
    if (b < kFirstEscaped) {
      out[written++] = b;
    } else {
      out[written++] = kEscape;
      out[written++] = static_cast<uint8_t>(b & 0x0F);
    }
  }
  return written;
}

// Twice the request covers every byte escaped. The buffer also grows when the
// request equals the last frame's length: that frame may have been escaped
// beyond the old request, so its length says nothing about the room left.
void FrameEncoder::reserveFrame(int32_t request) {
  if (2 * request > frameCapacity_) {
    frame_ = std::make_unique<uint8_t[]>(2 * request);
    frameCapacity_ = 2 * request;
  }
}

int32_t FrameEncoder::beginFrame(uint8_t command) {
  frame_[0] = kHead;
  frame_[1] = kHead;
  frame_[2] = command;
  return 3;
}

void FrameEncoder::finishFrame(int32_t length) {
  frame_[length++] = kTail;
  frameLength_ = length;
  scramble(frame_.get(), frameLength_);
}

void FrameEncoder::buildDataFrame(const uint8_t* data, int32_t address, int32_t length,
                               uint8_t command) {
  if (length < 0 || data == nullptr) length = 0;
  reserveFrame(length + kDataFrameOverhead);
  const uint8_t addressBytes[3] = {static_cast<uint8_t>(address >> 16),
                                   static_cast<uint8_t>(address >> 8),
                                   static_cast<uint8_t>(address)};
  uint8_t* frame = frame_.get();
  int32_t n = beginFrame(command);
  n += escape(frame + n, addressBytes, 3);
  n += escape(frame + n, data, length);
  finishFrame(n);
}

void FrameEncoder::buildSumFrame(uint16_t sum) {
  reserveFrame(kShortFrameRequest);
  const uint8_t body[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
  const int32_t n = beginFrame(kCmdSum);
  finishFrame(n + escape(frame_.get() + n, body, 2));
}

void FrameEncoder::buildEndFrame() {
  reserveFrame(kShortFrameRequest);
  const int32_t n = beginFrame(kCmdEnd);
  frame_[n] = 0x01;
  finishFrame(n + 1);
}

void FrameEncoder::copyFrame(uint8_t* dest) const {
  if (frameLength_ > 0) std::memcpy(dest, frame_.get(), frameLength_);
}
