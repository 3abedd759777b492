/*
 * Prints an Event to a stream by its qualified enumerator name, for example Event::Finished. A
 * value that matches none of the listed enumerators is printed by its number instead, for example
 * Event(99). The name table and the stream operator work as a pair, with null as the signal
 * between them.
 */
#include "sequencer/Event.h"

#include <ostream>

namespace {

const char* nameOf(Event e) {
  switch (e) {
    case Event::None: return "None";
    case Event::PortOpenFailed: return "PortOpenFailed";
    case Event::NoBootAnswer: return "NoBootAnswer";
    case Event::NoVersionBlock: return "NoVersionBlock";
    case Event::LinkTestFailed: return "LinkTestFailed";
    case Event::LoaderFailed: return "LoaderFailed";
    case Event::WriteSetupFailed: return "WriteSetupFailed";
    case Event::WriteFailed: return "WriteFailed";
    case Event::LinkError: return "LinkError";
    case Event::ModelNoAnswer: return "ModelNoAnswer";
    case Event::BadVersionBlock: return "BadVersionBlock";
    case Event::VersionNoAnswer: return "VersionNoAnswer";
    case Event::CannotUpdate: return "CannotUpdate";
    case Event::WritingMainCpu: return "WritingMainCpu";
    case Event::WritingControllerCpu: return "WritingControllerCpu";
    case Event::WritingSubCpu: return "WritingSubCpu";
    case Event::WritingDvDsp: return "WritingDvDsp";
    case Event::WritingIfDsp: return "WritingIfDsp";
    case Event::ConfirmUpdate: return "ConfirmUpdate";
    case Event::ConfirmDowngrade: return "ConfirmDowngrade";
    case Event::ReconnectNeeded: return "ReconnectNeeded";
    case Event::Finished: return "Finished";
  }
  // Reached only by a value that no case names, such as one cast from an integer. The null tells
  // operator<< to print the number.
  return nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Event e) {
  if (const char* name = nameOf(e)) return out << "Event::" << name;
  return out << "Event(" << static_cast<int32_t>(e) << ")";
}
