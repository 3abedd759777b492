/*
 * Reassembles frames from the plain byte stream, one byte per push, which dispatches on state_ to
 * takeCommand, takeBodyByte or takeEscaped. Data bytes go through append into the shared frame_,
 * and the end mark goes through finish. The length rules come from maxBody and bodyFits, both
 * keyed on the command. Every rejection goes through fail, which records the reason, empties the
 * body and chooses where to resume, so one bad frame gives one Failed result and the following
 * bytes are discarded as Pending.
 */
#include "sim/FrameDecoder.h"

namespace sim {
namespace {

// Upper bound that append checks. For Write and Compare it is 3 address bytes plus a 256-byte
// block, so 259, and a 260th byte fails as TooLong.
size_t maxBody(Command command) {
  switch (command) {
    case Command::Write:
    case Command::Compare:
      return FrameDecoder::kAddressBytes + FrameDecoder::kMaxBlock;
    case Command::Checksum:
      return 2;
    case Command::End:
      return 1;
  }
  return 0;
}

bool bodyFits(const Frame& frame) {
  switch (frame.command) {
    case Command::Write:
    case Command::Compare:
      // A Write or Compare must carry at least one data byte after its 3 address bytes, so a body
      // of exactly 3 bytes ends as WrongLength.
      return frame.body.size() > FrameDecoder::kAddressBytes;
    case Command::Checksum:
      return frame.body.size() == 2;
    case Command::End:
      // An End body must be the single byte 0x01. An empty body or any other value fails.
      return frame.body.size() == 1 && frame.body[0] == 0x01;
  }
  return false;
}

bool isCommand(uint8_t byte) {
  // The four values of the Command enumerators. takeCommand casts the byte only after this check
  // passes.
  return byte == 0x00 || byte == 0x01 || byte == 0x08 || byte == 0x0F;
}

}  // namespace

const char* frameFailureText(FrameFailure failure) {
  switch (failure) {
    case FrameFailure::None: return "no failure";
    case FrameFailure::BadHead: return "bytes outside a frame";
    case FrameFailure::UnknownCommand: return "unknown command";
    case FrameFailure::BadEscape: return "bad escape";
    case FrameFailure::UnescapedByte: return "unescaped byte in body";
    case FrameFailure::CutShort: return "frame cut short by a new head";
    case FrameFailure::TooLong: return "body too long";
    case FrameFailure::WrongLength: return "body of the wrong length";
  }
  return "unknown failure";
}

void FrameDecoder::reset() {
  state_ = State::Head1;
  frame_.body.clear();
  failure_ = FrameFailure::None;
}

FrameDecoder::Result FrameDecoder::push(uint8_t plain) {
  switch (state_) {
    case State::Head1:
      if (plain != kHead) return fail(FrameFailure::BadHead, false);
      state_ = State::Head2;
      return Result::Pending;
    case State::Head2:
      if (plain != kHead) return fail(FrameFailure::BadHead, false);
      state_ = State::Command;
      return Result::Pending;
    case State::Command:
      return takeCommand(plain);
    case State::Body:
      return takeBodyByte(plain);
    case State::Escape:
      return takeEscaped(plain);
    case State::Resync:
      // The 0xFE that ends a resync counts as the first head byte, so one more 0xFE completes the
      // head.
      if (plain == kHead) state_ = State::Head2;
      return Result::Pending;
  }
  return Result::Pending;
}

// A failing 0xFE may be the first head byte of the next frame, so it is kept.
FrameDecoder::Result FrameDecoder::fail(FrameFailure failure, bool headSeen) {
  failure_ = failure;
  frame_.body.clear();
  // With headSeen the failing byte was 0xFE, so the next 0xFE completes a head. Otherwise the
  // decoder discards bytes until a 0xFE arrives.
  state_ = headSeen ? State::Head2 : State::Resync;
  return Result::Failed;
}

FrameDecoder::Result FrameDecoder::takeCommand(uint8_t byte) {
  // For example, FE FE FE 08 decodes as a Compare frame: the third 0xFE keeps the decoder in
  // Command.
  if (byte == kHead) return Result::Pending;  // a longer head is still a head
  if (!isCommand(byte)) return fail(FrameFailure::UnknownCommand, false);
  frame_.command = static_cast<Command>(byte);
  frame_.body.clear();
  state_ = State::Body;
  return Result::Pending;
}

FrameDecoder::Result FrameDecoder::takeBodyByte(uint8_t byte) {
  // Bytes 0x00 to 0xF9 are data. Each byte from 0xFA up is a mark or must arrive escaped.
  if (byte < 0xFA) return append(byte);
  switch (byte) {
    case kEscape:
      state_ = State::Escape;
      return Result::Pending;
    case kEnd:
      return finish();
    case kHead:
      return fail(FrameFailure::CutShort, true);
    default:
      // Reached for 0xFA, 0xFB and 0xFC, which may appear in a body only in escaped form.
      return fail(FrameFailure::UnescapedByte, false);
  }
}

FrameDecoder::Result FrameDecoder::takeEscaped(uint8_t byte) {
  // For example, FF 0D becomes 0xFD. Escapes can only produce 0xFA to 0xFF. An escaped 0xFE counts
  // as a head byte, so resync starts at Head2.
  if (byte < 0x0A || byte > 0x0F) return fail(FrameFailure::BadEscape, byte == kHead);
  state_ = State::Body;
  return append(static_cast<uint8_t>(0xF0 | byte));
}

FrameDecoder::Result FrameDecoder::append(uint8_t value) {
  // The size is checked before the push, so the body never grows past maxBody.
  if (frame_.body.size() >= maxBody(frame_.command)) return fail(FrameFailure::TooLong, false);
  frame_.body.push_back(value);
  return Result::Pending;
}

FrameDecoder::Result FrameDecoder::finish() {
  if (!bodyFits(frame_)) return fail(FrameFailure::WrongLength, false);
  // frame_ keeps its body after success so that frame() can return it, until the next command byte
  // clears the body.
  state_ = State::Head1;
  failure_ = FrameFailure::None;
  return Result::Frame;
}

}  // namespace sim
