#pragma once

#include <cstdint>
#include <system_error>

#include "platform/InputWait.h"
#include "platform/SerialDevice.h"
#include "serial/WireObserver.h"

// The byte channel to the radio as the sequencer uses it: open at a speed,
// set the lines, send, read what has arrived, count what is waiting, and
// why it failed. SerialPort is the real one; tests put a radio of their own
// behind it. Every operation belongs to one thread.
class ByteChannel {
 public:
  // Line control modes for setDtrControl and setRtsControl.
  static constexpr uint8_t kLineDisable = 0;
  static constexpr uint8_t kLineEnable = 1;
  static constexpr uint8_t kLineHandshake = 2;
  // The bytes a channel takes ahead of the line at once.
  static constexpr uint32_t kOutQueueSize = 1024;

  virtual ~ByteChannel() = default;

  // Opens port 1..256 with a text such as "9600,N,8,1"; false when it cannot,
  // and openError() then says why.
  virtual bool open(int32_t port, const char* settings) = 0;
  // Why the last open failed; empty after one that succeeded.
  virtual const platform::SerialOpenError& openError() const = 0;
  // Safe on a closed channel.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual bool hasWriteError() const = 0;
  // The system's error of the last read, count or write that failed since
  // the open; empty while none has.
  virtual const std::error_code& ioError() const = 0;
  // The device went away: nothing more will come from it.
  virtual bool wentAway() const = 0;
  virtual bool setDtrControl(uint8_t mode) = 0;
  virtual bool setRtsControl(uint8_t mode) = 0;
  virtual bool setBaudRate(uint32_t baudRate) = 0;
  // Takes the bytes for the line; nothing on a closed channel.
  virtual void send(const void* bytes, int length) = 0;
  // What has arrived, up to maximum bytes; never waits.
  virtual uint32_t read(void* buffer, uint32_t maximum) = 0;
  // Bytes arrived and not read yet; 0 closed or on failure.
  virtual uint32_t inCount() = 0;
  // Bytes taken and not yet on the line; 0 closed.
  virtual uint32_t pendingCount() = 0;
  // Bytes wait ahead of the driver for the channel's own pump.
  virtual bool sendPending() const = 0;
  // Where another thread waits, between two ticks, for what the channel
  // receives.
  virtual platform::InputWait& inputWait() = 0;
  // Hears every byte sent and read; null for none. The observer must
  // outlive the channel or be taken off first.
  virtual void setObserver(WireObserver* observer) = 0;
};
