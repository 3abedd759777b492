#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sequencer/TargetTable.h"
#include "sequencer/MemoryImage.h"

// Version texts in firmware images and their comparison with what the radio
// reports in its 36-byte version block.

// Copies the target's version text from its firmware image into out and
// returns its length (TargetInfo::versionLength, at most kMaxVersionLength).
// The CONTROLLER CPU's text is found through its 4-byte pointer; a pointer
// that leads outside the image reads fill bytes.
int32_t readImageVersion(const MemoryImage& firmware, const TargetInfo& target,
                         uint8_t (&out)[kMaxVersionLength]);

// Compares the processor's field of the version block with the firmware the
// program carries: negative when the radio's version is lower or blank (-1
// for a placeholder or a malformed block), positive when higher, 0 when
// equal (or the SUB CPU on a variant that may not be updated). The MAIN CPU
// and the SUB CPU set regionFlag from their region letter; a malformed field
// sets malformed. None, Refused or a number without a processor gives 0 and
// touches neither flag; a carried firmware record that cannot be read gives
// -1.
int32_t compareTarget(std::span<const uint8_t, kVersionBlockSize> block, Processor target,
                      uint8_t& regionFlag, bool& malformed);

// The same comparison against a given firmware image instead of the
// embedded one.
int32_t compareTarget(std::span<const uint8_t, kVersionBlockSize> block, Processor target,
                      uint8_t& regionFlag, bool& malformed, const MemoryImage& firmware);

// The versions as a person reads them: the radio's field (the DV DSP's in
// the form its image holds it) and the carried firmware's text; characters
// that are not printable show as '?', and carried firmware that cannot be
// read gives an empty text.
std::string reportedVersionText(std::span<const uint8_t, kVersionBlockSize> block, const TargetInfo& target);
std::string carriedVersionText(const TargetInfo& target);
