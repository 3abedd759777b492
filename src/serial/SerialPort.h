#pragma once

#include <cstdint>
#include <memory>
#include <system_error>

#include "platform/SerialDevice.h"
#include "serial/ByteChannel.h"
#include "serial/WireObserver.h"

class ByteQueue;
class PeriodicTask;

// The serial port: opens a port by number, configures it from a settings text
// such as "9600,N,8,1", writes through a send queue that a timer task drains
// into the driver in chunks of at most 1024 bytes, and reads without waiting.
// Every operation belongs to the thread that created the object.
// The line control modes are ByteChannel's; the fourth, 3 (toggle), holds
// the line on as enable does.
class SerialPort : public ByteChannel {
 public:

  // What applySettings writes into the open port.
  struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t parityCheck = 0;
    uint8_t outxCtsFlow = 0;
    uint8_t dtrControl = kLineDisable;
    uint8_t outX = 0;
    uint8_t inX = 0;
    uint8_t rtsControl = kLineEnable;
    uint8_t byteSize = 8;
    uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
  };

  SerialPort();
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens port 1..256 with a text of four comma-separated fields: baud rate,
  // parity letter, data bits, stop bits ("9600,N,8,1"). False when the port is
  // already open, the text has fewer than four fields or a baud rate below 1,
  // or the device cannot be opened exclusively and configured; openError()
  // then says why.
  bool open(int32_t port, const char* settings) override;
  // Why the last open failed: the step and the system's error (an unreadable
  // settings text is an invalid argument at the settings step). Empty after
  // an open that succeeded.
  const platform::SerialOpenError& openError() const override;
  // Stops the pump and lets the line come to rest while the terminal is
  // still raw: waits until the driver has sent what it holds and until
  // nothing more has come for a while (the radio echoes every byte), drops
  // what came, and only then puts the device's own settings back and closes
  // it; each wait is bounded, and a device that went away closes at once.
  // Drops the send queue, clears the write-error flag. Safe on a closed
  // port.
  void close() override;
  bool isOpen() const override;
  bool hasWriteError() const override;
  // The system's error of the last read, count or write that failed since
  // the port was opened (timed_out for a write that ran out of time); empty
  // while none has. A failed count still reads as 0.
  const std::error_code& ioError() const override;
  // The open port's device went away (unplugged, switched off): nothing
  // more will come from it.
  bool wentAway() const override;
  // The setters store their value also on a closed port (and return false
  // there); DTR and RTS modes stored while closed apply at the next open.
  bool setDtrControl(uint8_t mode) override;
  bool setRtsControl(uint8_t mode) override;
  bool setBaudRate(uint32_t baudRate) override;
  // Queues the bytes and runs the write pump once; nothing on a closed port.
  void send(const void* bytes, int length) override;
  // Reads what has arrived, up to maximum bytes; never waits.
  uint32_t read(void* buffer, uint32_t maximum) override;
  // Bytes in the driver's receive queue; 0 closed or on failure.
  uint32_t inCount() override;
  // Bytes accepted and not yet on the line: the driver's transmit queue plus
  // the send queue; 0 closed.
  uint32_t pendingCount() override;

  const LineSettings& settings() const;

  // Bytes wait in the send queue for the pump to hand them to the driver.
  bool sendPending() const override;
  // Where another thread waits, between two ticks, for what this port
  // receives; a write error ends the wait under way.
  platform::InputWait& inputWait() override { return device_->inputWait(); }

  // Hears every write to the device and every read from it; null for none.
  // The observer must outlive the port or be taken off first.
  void setObserver(WireObserver* observer) override { observer_ = observer; }

 private:
  // Writes the time-outs and the line settings into the open port; false on a
  // closed port or when the driver refuses them.
  bool applySettings();
  // Bytes in the driver's transmit queue; 0 closed or on failure.
  uint32_t outCount();
  // The task callback: hands the next chunk of the send queue to the driver.
  static void writePump(void* context, PeriodicTask* task);
  void pump();
  // Lets the line come to rest before the device is closed; see close.
  void settleLine();
  // False when the device stopped answering; a wait that ran out is not.
  bool waitUntilSent();
  bool waitUntilQuiet();
  // Keeps why open failed; always false, for open to return.
  bool failOpen(platform::SerialOpenError error);

  std::unique_ptr<platform::SerialDevice> device_;
  platform::SerialOpenError openError_;
  bool writeError_ = false;
  std::unique_ptr<ByteQueue> sendQueue_;
  LineSettings settings_;
  std::unique_ptr<PeriodicTask> task_;
  WireObserver* observer_ = nullptr;
};
