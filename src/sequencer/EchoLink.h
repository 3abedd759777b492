#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "serial/ByteQueue.h"
#include "serial/ByteChannel.h"
#include "serial/Deadline.h"
#include "serial/TickClock.h"

// The line to the radio's boot loader, over an open byte channel. The boot
// loader echoes every byte it receives before it answers, so the link keeps
// what it sent until the same bytes have come back; only then is what
// follows the radio's answer. Reads never wait.
class EchoLink {
 public:
  enum class Echo {
    Clear,    // every byte sent has come back as sent
    Waiting,  // bytes sent have not all come back yet
    Broken,   // a byte came back changed, or the port read less than it held
  };

  enum class Reply {
    None,    // nothing has come yet
    Wanted,  // the wanted byte
    Other,   // any other byte
  };

  // The channel and the clock must outlive the link.
  EchoLink(ByteChannel& port, TickClock& clock);

  // Sends the bytes and expects them back.
  void send(std::span<const uint8_t> bytes);
  void send(uint8_t byte);

  // A byte sent that came back changed, or did not come back although the
  // port had counted it.
  struct Mismatch {
    uint8_t sent = 0;
    std::optional<uint8_t> came;
  };

  // Takes the echoes that have come, once all of them are there.
  Echo checkEcho();
  // What broke the echo the last check reported broken.
  const Mismatch& mismatch() const { return mismatch_; }
  // No echo is expected any more.
  void forgetEcho();
  // Bytes sent whose echo has not been taken yet.
  uint32_t awaitedEcho() const { return static_cast<uint32_t>(echo_.length()); }
  // Holds the caller's thread until the echoes have come (Echo::Clear or
  // Echo::Broken) or `limit` has passed (Echo::Waiting).
  Echo awaitEcho(std::chrono::milliseconds limit);

  // Sends a request the radio answers when it is ready: again every 100 ms
  // while nothing has come in.
  void pollRequest(std::span<const uint8_t> request);
  // The next poll goes out at once.
  void pollNow();
  // Milliseconds until the next poll may go out; 0 when it may now.
  uint32_t msToNextPoll() const { return pollTimer_.msLeft(); }

  std::optional<uint8_t> readByte();
  // The byte the last read took, if it took one.
  std::optional<uint8_t> lastRead() const { return lastRead_; }
  // Reads what has come until the wanted byte; other bytes are dropped.
  bool readUntil(uint8_t wanted);
  // The next byte of the answer, if one has come.
  Reply takeReply(uint8_t wanted);

  // Drops what has come, at most 65535 bytes.
  void discardInput();
  // Lets stray input arrive for 100 ms, then drops it. It holds the
  // caller's thread.
  void flush();

 private:
  ByteChannel& port_;
  TickClock& clock_;
  ByteQueue echo_;
  Deadline pollTimer_;
  Mismatch mismatch_;
  std::optional<uint8_t> lastRead_;
};
