#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>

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

// One serial device (a tty), opened exclusively in raw, non-blocking mode.
// Reads never wait; a write waits at most its time-out and is short when it
// expires. The settings found at open are restored at close.
class SerialDevice {
 public:
  SerialDevice() = default;
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // False when the path does not exist, is not a tty, or another program
  // holds it.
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

  // Whatever has arrived, up to maximum bytes; nothing on failure.
  std::optional<uint32_t> read(void* buffer, uint32_t maximum);
  // Bytes written; fewer than n when the time-out ran out or the line failed.
  uint32_t write(const void* bytes, uint32_t n);

  std::optional<uint32_t> inQueue() const;
  std::optional<uint32_t> outQueue() const;

 private:
  void setModemLines(bool dtr, bool rts);
  void askLowLatency();
  void restoreLowLatency();

  int fd_ = -1;
  termios saved_{};
  bool lowLatencySet_ = false;
  uint32_t perByteMs_ = 0;
  uint32_t constantMs_ = 0;
};

}  // namespace platform
