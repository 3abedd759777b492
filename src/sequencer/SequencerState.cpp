/*
 * Gives SequencerState values a readable stream form for logs and messages. nameOf has a case for
 * each of the 43 enumerators, from WaitEcho (0) to Completed (42), and returns nullptr for
 * anything else. operator<< then prints either the qualified name or the raw number, so a state
 * value that arrives as a plain int32_t never prints as an empty or missing name.
 */
#include "sequencer/SequencerState.h"

#include <ostream>

namespace {

// Has no default label, so each value that has an enumerator returns its name from inside the
// switch, and only unnamed values fall through to nullptr.
const char* nameOf(SequencerState s) {
  switch (s) {
    case SequencerState::WaitEcho: return "WaitEcho";
    case SequencerState::StartUp: return "StartUp";
    case SequencerState::ResetLink: return "ResetLink";
    case SequencerState::Standby: return "Standby";
    case SequencerState::Idle: return "Idle";
    case SequencerState::AwaitConfirmation: return "AwaitConfirmation";
    case SequencerState::StartUpdate: return "StartUpdate";
    case SequencerState::OpenPort: return "OpenPort";
    case SequencerState::RetryOpenPort: return "RetryOpenPort";
    case SequencerState::RaiseLink: return "RaiseLink";
    case SequencerState::RequestVersions: return "RequestVersions";
    case SequencerState::CompareVersions: return "CompareVersions";
    case SequencerState::PickNextProcessor: return "PickNextProcessor";
    case SequencerState::LoadImages: return "LoadImages";
    case SequencerState::PrepareSelection: return "PrepareSelection";
    case SequencerState::SelectProcessor: return "SelectProcessor";
    case SequencerState::SendAccessCode: return "SendAccessCode";
    case SequencerState::SendZeroProbe: return "SendZeroProbe";
    case SequencerState::AwaitZeroProbe: return "AwaitZeroProbe";
    case SequencerState::SendInvertedProbe: return "SendInvertedProbe";
    case SequencerState::AwaitInvertedProbe: return "AwaitInvertedProbe";
    case SequencerState::SendModelCode: return "SendModelCode";
    case SequencerState::AwaitModelAccepted: return "AwaitModelAccepted";
    case SequencerState::SendVersionText: return "SendVersionText";
    case SequencerState::AwaitVersionAccepted: return "AwaitVersionAccepted";
    case SequencerState::SendLoaderLength: return "SendLoaderLength";
    case SequencerState::AwaitLengthHigh: return "AwaitLengthHigh";
    case SequencerState::AwaitLengthLow: return "AwaitLengthLow";
    case SequencerState::SendLoaderBytes: return "SendLoaderBytes";
    case SequencerState::AwaitLoaderRunning: return "AwaitLoaderRunning";
    case SequencerState::PrepareFlash: return "PrepareFlash";
    case SequencerState::AwaitFlashPrepared: return "AwaitFlashPrepared";
    case SequencerState::ChooseWritePlan: return "ChooseWritePlan";
    case SequencerState::StartBootCompare: return "StartBootCompare";
    case SequencerState::CompareBootBlocks: return "CompareBootBlocks";
    case SequencerState::WriteBootBlocks: return "WriteBootBlocks";
    case SequencerState::WriteApplicationBlocks: return "WriteApplicationBlocks";
    case SequencerState::SendChecksum: return "SendChecksum";
    case SequencerState::SendEndFrame: return "SendEndFrame";
    case SequencerState::AwaitRestart: return "AwaitRestart";
    case SequencerState::AwaitReconnect: return "AwaitReconnect";
    case SequencerState::ReleaseBootLoader: return "ReleaseBootLoader";
    case SequencerState::Completed: return "Completed";
  }
  // Reached only by a number outside 0..42, such as a value cast from the interface's int32_t.
  return nullptr;
}

}  // namespace

// Named states print as "SequencerState::Idle". A value such as 43 prints as "SequencerState(43)",
// so an out-of-range state still shows its number.
std::ostream& operator<<(std::ostream& out, SequencerState s) {
  if (const char* name = nameOf(s)) return out << "SequencerState::" << name;
  return out << "SequencerState(" << static_cast<int32_t>(s) << ")";
}
