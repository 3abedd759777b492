#pragma once

#include <cstdint>
#include <memory>

// Builds the frames the radio's boot loader accepts and owns the rolling
// scrambler that every byte of a target run after the hand-shake passes
// through (the loader bytes and every frame, in the order they are built).
//
// Frame, before scrambling: FE FE <command> <escaped body> FD. In the body a
// byte 0xFA..0xFF becomes FF, (byte & 0x0F), so FE and FD never appear there.
class FrameEncoder {
 public:
  static constexpr uint8_t kCmdWrite = 0x00;
  static constexpr uint8_t kCmdSum = 0x01;
  static constexpr uint8_t kCmdCompare = 0x08;
  static constexpr uint8_t kCmdEnd = 0x0F;

  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Seeds the scrambler; called once per target run before its first byte.
  void setScramble(uint8_t s0, uint8_t s1);
  // Scrambles count bytes in place and carries the state on.
  void scramble(uint8_t* buffer, int32_t count);
  // Writes the escaped form of count bytes to out (room for 2 * count) and
  // returns the number of bytes written.
  static int32_t escape(uint8_t* out, const uint8_t* in, int32_t count);

  // write (0x00) or compare (0x08) frame of one block; only the low 24 bits
  // of the address are sent. A negative length counts as 0.
  void buildDataFrame(const uint8_t* data, int32_t address, int32_t length, uint8_t command);
  // Check-sum frame: FE FE 01 <escaped high, low byte> FD.
  void buildSumFrame(uint16_t sum);
  // End frame: FE FE 0F 01 FD.
  void buildEndFrame();

  // The last built frame, already scrambled.
  int32_t frameLength() const { return frameLength_; }
  void copyFrame(uint8_t* dest) const;

 private:
  void reserveFrame(int32_t request);
  // Writes FE FE command and returns the bytes written.
  int32_t beginFrame(uint8_t command);
  // Appends FD after length bytes and scrambles the whole frame.
  void finishFrame(int32_t length);

  uint8_t s0_ = 0;
  uint8_t s1_ = 0;
  std::unique_ptr<uint8_t[]> frame_;
  int32_t frameLength_ = 0;
  int32_t frameCapacity_ = 0;
};
