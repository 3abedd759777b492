/*
 * Keeps each byte sent in a queue of expected echoes and checks it against what the port returns,
 * so callers read the radio's answer only after the echo has been taken. Polling resends a request
 * while the input is empty and its timer has run out. Reads take single bytes without waiting;
 * awaitEcho and flush are the calls that pause on the clock.
 */
#include "sequencer/EchoLink.h"

#include <algorithm>

namespace {

constexpr uint32_t kPollMs = 100;  // resend interval of a request the radio leaves unanswered
constexpr uint32_t kFlushWaitMs = 100;
constexpr uint32_t kEchoPollMs = 1;
constexpr uint32_t kFlushMaxBytes = 65535;

}  // namespace

EchoLink::EchoLink(ByteChannel& port, TickClock& clock) : port_(port), clock_(clock), pollTimer_(clock) {}

void EchoLink::send(std::span<const uint8_t> bytes) {
  const auto count = static_cast<int32_t>(bytes.size());
  port_.send(bytes.data(), count);
  echo_.append(bytes.data(), count);
}

void EchoLink::send(uint8_t byte) { send(std::span<const uint8_t>(&byte, 1)); }

// Nothing is read before every echo is there, so a state never sees half
// an echo as the start of an answer.
EchoLink::Echo EchoLink::checkEcho() {
  const int32_t expected = echo_.length();
  if (expected == 0) return Echo::Clear;
  // Nothing is taken until the whole echo count waits in the port. For example, 3 bytes sent and 2
  // arrived gives Waiting and leaves both bytes in the port.
  if (port_.inCount() < static_cast<uint32_t>(expected)) return Echo::Waiting;
  uint8_t chunk[256];
  for (int32_t left = expected; left > 0;) {
    const uint32_t want = std::min<uint32_t>(left, sizeof chunk);
    const uint32_t got = port_.read(chunk, want);
    for (uint32_t i = 0; i < got; ++i) {
      // Each byte read is matched against the oldest byte sent, which leaves the queue whether or
      // not it matches.
      const uint8_t sent = echo_.popFront();
      if (chunk[i] != sent) {
        mismatch_ = {sent, chunk[i]};
        return Echo::Broken;
      }
    }
    if (got < want) {  // the driver gave less than it reported
      mismatch_ = {*echo_.at(0), std::nullopt};
      return Echo::Broken;
    }
    left -= static_cast<int32_t>(got);
  }
  return Echo::Clear;
}

void EchoLink::forgetEcho() { echo_.reset(); }

void EchoLink::pollRequest(std::span<const uint8_t> request) {
  // A request goes out only when nothing waits in the port and 100 ms have passed since the last
  // one. pollNow zeroes the timer, so the next call sends at once.
  if (port_.inCount() != 0 || pollTimer_.remaining() != 0) return;
  send(request);
  pollTimer_.start(kPollMs);
}

void EchoLink::pollNow() { pollTimer_.start(0); }

std::optional<uint8_t> EchoLink::readByte() {
  uint8_t b = 0;
  lastRead_.reset();
  if (port_.read(&b, 1) != 1) return std::nullopt;
  lastRead_ = b;
  return b;
}

bool EchoLink::readUntil(uint8_t wanted) {
  for (std::optional<uint8_t> b = readByte(); b; b = readByte()) {
    if (*b == wanted) return true;
  }
  return false;
}

EchoLink::Reply EchoLink::takeReply(uint8_t wanted) {
  const std::optional<uint8_t> b = readByte();
  if (!b) return Reply::None;
  return *b == wanted ? Reply::Wanted : Reply::Other;
}

void EchoLink::discardInput() {
  uint8_t sink[256];
  // Reads in chunks of 256 until the port gives nothing or 65535 bytes have been dropped, so a
  // port that keeps sending cannot hold the caller forever.
  for (uint32_t dropped = 0; dropped < kFlushMaxBytes;) {
    const uint32_t got =
        port_.read(sink, std::min<uint32_t>(sizeof sink, kFlushMaxBytes - dropped));
    if (got == 0) return;
    dropped += got;
  }
}

EchoLink::Echo EchoLink::awaitEcho(std::chrono::milliseconds limit) {
  Deadline deadline(clock_);
  deadline.start(static_cast<uint32_t>(limit.count()));
  Echo echo = checkEcho();
  while (echo == Echo::Waiting && deadline.remaining() != 0) {
    clock_.pause(kEchoPollMs);
    echo = checkEcho();
  }
  return echo;
}

void EchoLink::flush() {
  if (!port_.isOpen()) return;
  clock_.pause(kFlushWaitMs);
  discardInput();
}
