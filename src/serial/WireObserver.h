#pragma once

#include <cstdint>
#include <span>

// Hears the bytes of a serial port as they pass: each write to the device
// and each read from it, as one group. The port tells; the observer decides
// what to keep (the front ends write an opt-in trace with it).
class WireObserver {
 public:
  virtual ~WireObserver() = default;
  virtual void bytesSent(std::span<const uint8_t> bytes) = 0;
  virtual void bytesReceived(std::span<const uint8_t> bytes) = 0;
};
