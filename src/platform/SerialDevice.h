#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/InputWait.h"

namespace platform {

enum class SerialParity : uint8_t { None, Odd, Even, Mark, Space };
enum class SerialStopBits : uint8_t { One, OneAndHalf, Two };

// Line settings as the tty understands them.
struct SerialConfig {
  uint32_t baudRate = 9600;
  uint8_t byteSize = 8;  // 5..8
  SerialParity parity = SerialParity::None;
  SerialStopBits stopBits = SerialStopBits::One;
  bool parityCheck = false;   // check parity of received bytes
  bool rtsCtsFlow = false;    // hardware flow control
  bool xonXoffOut = false;    // obey XON/XOFF from the peer
  bool xonXoffIn = false;     // send XON/XOFF to the peer
  uint8_t xonChar = 0x11;
  uint8_t xoffChar = 0x13;
  bool dtr = false;           // modem lines; best effort
  bool rts = false;
};

// The step at which bringing a device into use failed.
enum class SerialOpenStep : uint8_t {
  None,           // nothing has failed
  Open,           // the path could not be opened, or is not a terminal
  ExclusiveLock,  // another program holds the device
  Settings,       // its line settings could not be read, flushed or set
};

// Why a device could not be brought into use: the step and the system's own
// error, so that the user can be told what stands in the way.
struct SerialOpenError {
  SerialOpenStep step = SerialOpenStep::None;
  std::error_code cause;
};

// One serial device (a tty, a COM port), opened exclusively in raw,
// non-blocking mode. Reads never wait; a write waits at most its time-out
// and is short when it expires. On Linux the terminal settings found at open
// are restored at close; a Windows port is only closed. Close does neither
// wait nor drop anything: whoever closes lets the line come to rest first.
class SerialDevice {
 public:
  SerialDevice();
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // False when the path does not exist, is not a tty, or another program
  // holds it; lastOpenError() says which.
  bool open(const std::string& path);
  void close();
  bool isOpen() const;

  // Applies the settings and reads them back; false when the tty refuses any
  // of them (a speed it does not know, a byte size outside 5..8).
  bool configure(const SerialConfig& config);
  // A write of n bytes waits at most perByteMs * n + constantMs.
  bool setWriteTimeouts(uint32_t perByteMs, uint32_t constantMs);
  // Drops everything in both queues.
  bool purge();
  // Drops what has arrived and not been read; the transmit queue is left
  // alone.
  bool discardInput();
  // Why the last open, or a purge or configure since, failed; empty after a
  // successful open until one of them fails.
  const SerialOpenError& lastOpenError() const;

  // Whatever has arrived, up to maximum bytes; nothing on failure.
  std::optional<uint32_t> read(void* buffer, uint32_t maximum);
  // Bytes written; fewer than n when the time-out ran out or the line failed.
  uint32_t write(const void* bytes, uint32_t n);

  std::optional<uint32_t> inQueue() const;
  std::optional<uint32_t> outQueue() const;

  // The system's error of the last read, count or write that failed since
  // the device was opened (a write that ran out of time is timed_out);
  // empty while none has.
  const std::error_code& lastIoError() const { return lastIoError_; }

  // Where another thread waits for this device's input between two ticks;
  // it watches the device while it is open.
  InputWait& inputWait() { return inputWait_; }

 private:
  // Keeps why a step failed; always false, for the caller to return.
  bool fail(SerialOpenError error);
  // Keeps the system's error of a read, count or write; returns nothing,
  // for the caller to return.
  std::nullopt_t failIo(std::error_code error) const;

  // The system's handle and what open found; each system defines its own.
  struct State;
  std::unique_ptr<State> state_;
  SerialOpenError lastOpenError_;
  mutable std::error_code lastIoError_;  // the counts are const queries
  InputWait inputWait_;
};

// How long the line takes for one byte with these settings.
InputWait::Duration lineByteTime(const SerialConfig& config);

// The error says the device itself went away (unplugged, switched off, its
// driver gone), not that one call failed: nothing more will come from it.
bool deviceWentAway(const std::error_code& error);

}  // namespace platform
