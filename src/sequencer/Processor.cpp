/*
 * Gives Processor values a readable stream form, with names from a switch and the number as the
 * fallback for any value without a name.
 */
#include "sequencer/Processor.h"

#include <ostream>

namespace {

const char* nameOf(Processor p) {
  switch (p) {
    case Processor::None: return "None";
    case Processor::MainCpu: return "MainCpu";
    case Processor::ControllerCpu: return "ControllerCpu";
    case Processor::SubCpu: return "SubCpu";
    case Processor::DvDsp: return "DvDsp";
    case Processor::IfDsp: return "IfDsp";
    case Processor::Refused: return "Refused";
  }
  // Reached only for a value outside the named enumerators, so a cast Processor(6) prints as
  // "Processor(6)".
  return nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Processor p) {
  if (const char* name = nameOf(p)) return out << "Processor::" << name;
  return out << "Processor(" << static_cast<int32_t>(p) << ")";
}
