/*
 * Plays the serial line to an in-process radio on a test-driven TickClock. send hands each byte to
 * the listener at the current baud rate. The radio's replies come back through deliver as
 * time-stamped arrivals, and read and inCount release only those whose time has come. goAway makes
 * the port fail until the next open, which clears the error state. close empties the queue and
 * tells the listener.
 */
#include "support/ScriptedRadio.h"

#include <cstdlib>

ScriptedRadio::ScriptedRadio(TickClock& clock) : clock_(clock) {}

void ScriptedRadio::deliver(std::span<const uint8_t> bytes, uint32_t delayMs) {
  if (!open_ || gone_) return;
  // For example, at tick 1000 with delay 5 the bytes are due at 1005. If the last queued byte is
  // due at 1020, they are due at 1020 instead, so due times never go down along the queue.
  uint32_t due = clock_.tickCount() + delayMs;
  // Nothing overtakes what is already on its way.
  if (!input_.empty() && static_cast<int32_t>(due - input_.back().due) < 0) due = input_.back().due;
  for (const uint8_t byte : bytes) input_.push_back({due, byte});
}

void ScriptedRadio::goAway(std::error_code error) {
  gone_ = true;
  input_.clear();
  ioError_ = error;
}

bool ScriptedRadio::open(int32_t, const char* settings) {
  if (open_) return false;
  if (openRefusal_) {
    openError_ = {platform::SerialOpenStep::Open, openRefusal_};
    return false;
  }
  // Takes the leading decimal number of settings as the baud rate. A string without one gives 0
  // and fails at the Settings step.
  const long baud = std::strtol(settings, nullptr, 10);
  if (baud < 1) {
    openError_ = {platform::SerialOpenStep::Settings, std::make_error_code(std::errc::invalid_argument)};
    return false;
  }
  openError_ = {};
  ioError_.clear();
  writeError_ = false;
  gone_ = false;
  baudRate_ = static_cast<uint32_t>(baud);
  open_ = true;
  return true;
}

void ScriptedRadio::close() {
  if (!open_) return;
  open_ = false;
  // Replies still on their way are dropped, and the listener's closed hook lets the radio reset.
  input_.clear();
  writeError_ = false;
  if (listener_.closed) listener_.closed();
}

// The boot loader listens whatever the modem lines say.
bool ScriptedRadio::setDtrControl(uint8_t) { return open_; }

bool ScriptedRadio::setRtsControl(uint8_t) { return open_; }

bool ScriptedRadio::setBaudRate(uint32_t baudRate) {
  if (!open_) return false;
  baudRate_ = baudRate;
  return true;
}

void ScriptedRadio::send(const void* bytes, int length) {
  if (!open_ || length <= 0) return;
  if (gone_) {
    // Once the radio is gone, a send reaches neither the observer nor the listener and only marks
    // a write error.
    writeError_ = true;
    return;
  }
  const std::span<const uint8_t> out(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length));
  if (observer_ != nullptr) observer_->bytesSent(out);
  for (const uint8_t byte : out) {
    // The radio may close the line while it hears a byte (a restart): what
    // follows is lost.
    if (listener_.heard && open_ && !gone_) listener_.heard(byte, baudRate_);
  }
}

bool ScriptedRadio::arrived(const Arrival& arrival) {
  // A byte has arrived once the clock has reached its due time, for example due 1005 at tick 1005;
  // the comparison holds across the counter's wrap.
  return static_cast<int32_t>(clock_.tickCount() - arrival.due) >= 0;
}

uint32_t ScriptedRadio::read(void* buffer, uint32_t maximum) {
  if (!open_ || gone_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t count = 0;
  // Stops at the first byte not yet due; since due times never go down along the queue, none
  // behind it is due either.
  while (count < maximum && !input_.empty() && arrived(input_.front())) {
    out[count++] = input_.front().byte;
    input_.pop_front();
  }
  if (observer_ != nullptr && count > 0) observer_->bytesReceived(std::span<const uint8_t>(out, count));
  return count;
}

uint32_t ScriptedRadio::inCount() {
  if (!open_ || gone_) return 0;
  uint32_t count = 0;
  // Counts the same prefix of due bytes that read would hand out, without removing them.
  for (const Arrival& arrival : input_) {
    if (!arrived(arrival)) break;
    ++count;
  }
  return count;
}
