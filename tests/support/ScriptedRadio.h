#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <system_error>
#include <utility>

#include "serial/ByteChannel.h"
#include "serial/TickClock.h"

// A radio in memory behind the byte channel, for tests and fuzzers: it
// hears each byte the updater sends as it is sent, and what it answers
// arrives when the clock says, in the caller's own thread. Who listens
// decides every answer (a script, a boot loader in process, a fuzzer's
// input); the radio itself only carries bytes and plays the device's faults.
class ScriptedRadio : public ByteChannel {
 public:
  // What the radio does with a byte: it may answer through deliver. The
  // line speed is the one the byte went out at.
  struct Listener {
    std::function<void(uint8_t byte, uint32_t baudRate)> heard;
    std::function<void()> closed;  // the updater closed the port
  };

  // The line speed the boot loader talks at.
  static constexpr uint32_t kLinkBaud = 38400;

  // The clock must outlive the radio.
  explicit ScriptedRadio(TickClock& clock);

  void setListener(Listener listener) { listener_ = std::move(listener); }
  // The bytes arrive delayMs from now, after all that is already on its way.
  void deliver(std::span<const uint8_t> bytes, uint32_t delayMs = 0);
  // The line speed set last.
  uint32_t baudRate() const { return baudRate_; }
  // Every later open fails with this error (empty: opens succeed again).
  void refuseOpens(std::error_code error) { openRefusal_ = error; }
  // The device goes away now: what was on its way is lost, nothing more
  // arrives or reaches the radio, and ioError() tells the error.
  void goAway(std::error_code error);

  // ByteChannel.
  bool open(int32_t port, const char* settings) override;
  const platform::SerialOpenError& openError() const override { return openError_; }
  void close() override;
  bool isOpen() const override { return open_; }
  bool hasWriteError() const override { return writeError_; }
  const std::error_code& ioError() const override { return ioError_; }
  bool wentAway() const override { return open_ && gone_; }
  bool setDtrControl(uint8_t mode) override;
  bool setRtsControl(uint8_t mode) override;
  bool setBaudRate(uint32_t baudRate) override;
  void send(const void* bytes, int length) override;
  uint32_t read(void* buffer, uint32_t maximum) override;
  uint32_t inCount() override;
  uint32_t pendingCount() override { return 0; }
  bool sendPending() const override { return false; }
  // Never watches a device: a pause lasts its bound.
  platform::InputWait& inputWait() override { return inputWait_; }
  void setObserver(WireObserver* observer) override { observer_ = observer; }

 private:
  struct Arrival {
    uint32_t due;
    uint8_t byte;
  };
  bool arrived(const Arrival& arrival);

  TickClock& clock_;
  Listener listener_;
  WireObserver* observer_ = nullptr;
  platform::InputWait inputWait_;
  std::deque<Arrival> input_;
  platform::SerialOpenError openError_;
  std::error_code openRefusal_;
  std::error_code ioError_;
  bool open_ = false;
  bool gone_ = false;
  bool writeError_ = false;
  uint32_t baudRate_ = 0;
};
