#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

// The radio's five processors, in the order an update writes them. The
// numbers are those the sequencer reports as its target.
enum class Processor : int32_t {
  None = 0,  // no processor chosen yet
  MainCpu = 1,
  ControllerCpu = 2,
  SubCpu = 3,
  DvDsp = 4,
  IfDsp = 5,
  Refused = 7,  // the radio may not be updated
};

inline constexpr std::array<Processor, 5> kProcessors = {
    Processor::MainCpu, Processor::ControllerCpu, Processor::SubCpu, Processor::DvDsp,
    Processor::IfDsp};

inline constexpr size_t kProcessorCount = kProcessors.size();

// True for the five processors, false for None, Refused and anything else.
constexpr bool isProcessor(Processor p) {
  return p >= Processor::MainCpu && p <= Processor::IfDsp;
}

// 0..4 in update order; only for the five processors.
constexpr size_t processorIndex(Processor p) {
  return static_cast<size_t>(p) - static_cast<size_t>(Processor::MainCpu);
}

// "Processor::MainCpu", or the number of a value without a name.
std::ostream& operator<<(std::ostream& out, Processor p);
