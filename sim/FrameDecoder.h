#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Commands a frame can carry.
enum class Command : uint8_t { Write = 0x00, Checksum = 0x01, Compare = 0x08, End = 0x0F };

struct Frame {
  Command command = Command::End;
  std::vector<uint8_t> body;  // unescaped, without head, command and end mark
};

// Why the bytes since the last good frame fit no frame.
enum class FrameFailure {
  None,
  BadHead,          // a byte other than the 0xFE 0xFE head where a frame must start
  UnknownCommand,   // a command byte that is none of the four
  BadEscape,        // the escape byte 0xFF followed by a byte outside 0x0A..0x0F
  UnescapedByte,    // 0xFA, 0xFB or 0xFC inside a body, where they must be escaped
  CutShort,         // a new head (0xFE) inside a body: the frame ended early
  TooLong,          // more body bytes than the command can take
  WrongLength,      // the end mark came with a body the command does not take
};

const char* frameFailureText(FrameFailure failure);

// Takes the plain (descrambled) byte stream one byte at a time. After a
// failure it discards bytes up to the next 0xFE, so one bad frame costs one
// failure, and a later good frame is decoded again.
class FrameDecoder {
 public:
  enum class State { Head1, Head2, Command, Body, Escape, Resync };
  enum class Result { Pending, Frame, Failed };

  static constexpr uint8_t kHead = 0xFE;
  static constexpr uint8_t kEnd = 0xFD;
  static constexpr uint8_t kEscape = 0xFF;
  static constexpr size_t kAddressBytes = 3;
  static constexpr size_t kMaxBlock = 256;

  Result push(uint8_t plain);
  void reset();

  State state() const { return state_; }
  // True when bytes of an unfinished frame have been taken.
  bool midFrame() const {
    return state_ == State::Command || state_ == State::Body || state_ == State::Escape;
  }
  // The frame of the last push that gave Result::Frame.
  const Frame& frame() const { return frame_; }
  // The failure of the last push that gave Result::Failed.
  FrameFailure failure() const { return failure_; }

 private:
  Result fail(FrameFailure failure, bool headSeen);
  Result takeCommand(uint8_t byte);
  Result takeBodyByte(uint8_t byte);
  Result takeEscaped(uint8_t byte);
  Result finish();
  Result append(uint8_t value);

  State state_ = State::Head1;
  Frame frame_;
  FrameFailure failure_ = FrameFailure::None;
};

}  // namespace sim
