#pragma once

#include <cstdint>
#include <iosfwd>

// The states of UpdateSequencer, in the order of an update. The numbers are
// part of the interface (UpdateSequencer::state).
enum class SequencerState : int32_t {
  WaitEcho = 0,  // never entered
  // Between updates.
  StartUp,
  ResetLink,
  Standby,
  Idle,
  AwaitConfirmation,
  // Connection and versions.
  StartUpdate,
  OpenPort,
  RetryOpenPort,
  RaiseLink,
  RequestVersions,
  CompareVersions,
  PickNextProcessor,
  LoadImages,
  // Hand-shake with the boot loader.
  PrepareSelection,
  SelectProcessor,
  SendAccessCode,
  SendZeroProbe,
  AwaitZeroProbe,
  SendInvertedProbe,
  AwaitInvertedProbe,
  SendModelCode,
  AwaitModelAccepted,
  SendVersionText,
  AwaitVersionAccepted,
  // The loader.
  SendLoaderLength,
  AwaitLengthHigh,
  AwaitLengthLow,
  SendLoaderBytes,
  AwaitLoaderRunning,
  // Flash writing.
  PrepareFlash,
  AwaitFlashPrepared,
  ChooseWritePlan,
  StartBootCompare,
  CompareBootBlocks,
  WriteBootBlocks,
  WriteApplicationBlocks,
  SendChecksum,
  SendEndFrame,
  AwaitRestart,
  AwaitReconnect,
  // The end.
  ReleaseBootLoader,
  Completed,
};

// "SequencerState::Idle", or the number of a value without a name.
std::ostream& operator<<(std::ostream& out, SequencerState s);
