#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "sequencer/Event.h"
#include "sequencer/Processor.h"
#include "sequencer/SequencerState.h"

// What ended a failed run, for the user and for whoever helps them: the
// event the windows know it by, where the update was, and what the radio,
// the port or the carried firmware did instead of what was wanted.
struct FailureRecord {
  enum class Cause : uint8_t {
    None,
    WrongAnswer,        // `came` where `expected` was wanted
    NoAnswer,           // nothing within `waitedMs` (where `expected` was wanted)
    EchoChanged,        // `came` came back where `expected` was sent
    EchoMissing,        // what was sent had not all come back within `waitedMs`
    TooLong,            // more than the 36 bytes of the version block came
    PortGone,           // the port's device went away: `systemError`
    PortFailed,         // a read, count or write failed: `systemError`
    PortNotOpened,      // the open failed: `systemError`
    MalformedVersion,   // the radio reported a malformed version
    RadioRefused,       // the radio reports a version or variant that may not be updated
    UnknownModel,       // the carried firmware holds no model text the radio takes
    StillDiffers,       // the processor reports another version after it was written
    DamagedFirmware,    // the carried firmware could not be read
  };
  // The frame whose answer was awaited.
  enum class Frame : uint8_t { Compare, Write, Checksum };

  Event event = Event::None;
  SequencerState state = SequencerState::Standby;
  Processor processor = Processor::None;
  const char* activity = "";           // what the update was doing, from the state table
  std::optional<Frame> frame;
  std::optional<uint32_t> address;     // the block's address in the frame
  Cause cause = Cause::None;
  std::optional<uint8_t> expected;
  std::optional<uint8_t> came;
  uint32_t waitedMs = 0;
  std::error_code systemError;

  // What was being done: "writing block 0x7800", "sending the model code".
  std::string doing() const;
  // What went wrong: "the radio answered 0x00 where 0xFB was expected".
  std::string what() const;
  // One plain line: "SUB CPU, writing block 0x7800: the radio answered 0x00
  // where 0xFB was expected".
  std::string line() const;
};

// "WrongAnswer", or "" for a number without a cause; for the JSON fields.
const char* causeName(FailureRecord::Cause cause);
