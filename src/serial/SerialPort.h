#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ByteQueue;
class PeriodicTask;
namespace platform {
class SerialDevice;
}

// The serial port: opens a port by number, configures it from a settings text
// such as "9600,N,8,1", writes through a send queue that a timer task drains
// into the driver in chunks of at most 1024 bytes, and reads without waiting.
// Every operation belongs to the thread that created the object.
class SerialPort {
 public:
  // Line control modes for SetDtrControl and SetRtsControl.
  static constexpr uint8_t kLineDisable = 0;
  static constexpr uint8_t kLineEnable = 1;
  static constexpr uint8_t kLineHandshake = 2;
  static constexpr uint8_t kLineToggle = 3;

  // What ApplySettings writes into the open port.
  struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t binaryMode = 1;
    uint8_t parityCheck = 0;
    uint8_t outxCtsFlow = 0;
    uint8_t outxDsrFlow = 0;
    uint8_t dtrControl = kLineDisable;
    uint8_t dsrSensitivity = 0;
    uint8_t txContinueOnXoff = 1;
    uint8_t outX = 0;
    uint8_t inX = 0;
    uint8_t errorCharReplace = 0;
    uint8_t discardNul = 0;
    uint8_t rtsControl = kLineEnable;
    uint8_t abortOnError = 0;
    uint8_t byteSize = 8;
    uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    uint8_t errorChar = 0x3F;
    uint8_t eofChar = 0xFD;
    uint8_t evtChar = 0xFE;
  };

  static constexpr uint32_t kInQueueSize = 32000;
  static constexpr uint32_t kOutQueueSize = 1024;

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens port 1..256 with a text of four comma-separated fields: baud rate,
  // parity letter, data bits, stop bits ("9600,N,8,1"). False when the port is
  // already open, the text has fewer than four fields or a baud rate below 1,
  // or the device cannot be opened exclusively and configured.
  bool open(int32_t port, const char* settings);
  // Stops the pump, closes the device, drops the send queue, clears the
  // write-error flag. Safe on a closed port.
  void close();
  bool isOpen() const;
  bool hasWriteError() const;
  // Writes the time-outs and the line settings into the open port; false on a
  // closed port or when the driver refuses them.
  bool applySettings();
  // The setters store their value also on a closed port (and return false
  // there); DTR and RTS modes stored while closed apply at the next Open.
  bool setDtrControl(uint8_t mode);
  bool setRtsControl(uint8_t mode);
  bool setBaudRate(uint32_t baudRate);
  // Queues the bytes and runs the write pump once; nothing on a closed port.
  void send(const void* bytes, int length);
  // Reads what has arrived, up to maximum bytes; never waits.
  uint32_t read(void* buffer, uint32_t maximum);
  // Bytes in the driver's receive / transmit queue; 0 closed or on failure.
  uint32_t inCount();
  uint32_t outCount();
  // Bytes accepted and not yet on the line: OutCount plus the send queue.
  uint32_t pendingCount();
  // 0 closed; otherwise 1024 - PendingCount, modulo 2^32.
  uint32_t freeCount();

  int32_t portNumber() const;
  const LineSettings& settings() const;

  // Field `index` (from 0) of a text split at `delimiter`, or nothing when the
  // text is absent or has fewer fields. Texts are ASCII or UTF-8, where an
  // ASCII delimiter byte is never part of a multi-byte character.
  static std::optional<std::string> fieldAt(const char* text, char delimiter, int index);

  // The task callback: hands the next chunk of the send queue to the driver.
  static void writePump(void* context, PeriodicTask* task);

 private:
  void pump();

  std::unique_ptr<platform::SerialDevice> device_;
  int32_t port_ = 0;
  bool writeError_ = false;
  std::unique_ptr<ByteQueue> sendQueue_;
  LineSettings settings_;
  std::unique_ptr<PeriodicTask> task_;
};
