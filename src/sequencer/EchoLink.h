#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "serial/ByteQueue.h"
#include "serial/Deadline.h"

class SerialPort;

// The line to the radio's boot loader, over an open SerialPort. The boot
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

  explicit EchoLink(SerialPort& port);

  // Sends the bytes and expects them back.
  void send(std::span<const uint8_t> bytes);
  void send(uint8_t byte);

  // Takes the echoes that have come, once all of them are there.
  Echo checkEcho();
  // No echo is expected any more.
  void forgetEcho();

  // Sends a request the radio answers when it is ready: again every 100 ms
  // while nothing has come in.
  void pollRequest(std::span<const uint8_t> request);
  // The next poll goes out at once.
  void pollNow();

  std::optional<uint8_t> readByte();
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
  SerialPort& port_;
  ByteQueue echo_;
  Deadline pollTimer_;
};
