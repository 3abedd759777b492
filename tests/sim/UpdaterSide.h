#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/UpdaterLine.h"
#include "support/ReferenceScrambler.h"

namespace simtest {

// Frame commands and the radio's answers.
inline constexpr uint8_t kWrite = 0x00;
inline constexpr uint8_t kChecksum = 0x01;
inline constexpr uint8_t kCompare = 0x08;
inline constexpr uint8_t kEnd = 0x0F;
inline constexpr uint8_t kAccepted = 0xAA;
inline constexpr uint8_t kOk = 0xFB;
inline constexpr uint8_t kNo = 0xEE;

// The version block of a radio whose flash is blank.
inline constexpr char kBlankVersions[] = "X.XX-EXX" "X.XX-XXX" "X.XX-XXX" "    " "        ";

// What the updater knows of a processor, as far as these tests need it.
struct TargetInfo {
  const char* name;
  uint8_t selection;
  const char* accessCode;
  uint8_t modelCode;
  const char* versionString;
  uint32_t checksumFirst;
  uint32_t checksumLast;
  uint32_t blockSize;
};

extern const TargetInfo kMain;
extern const TargetInfo kController;
extern const TargetInfo kSub;
extern const TargetInfo kDvDsp;
extern const TargetInfo kIfDsp;

// The updater's side of the protocol, written here from the wire format and
// kept apart from the radio's decoder. Each exchange checks the echo first.
class UpdaterSide {
 public:
  static constexpr uint8_t kLinkByte = 0x5A;

  explicit UpdaterSide(UpdaterLine& line) : line_(line) {}

  // Sends the bytes, expects their echo and then exactly `answer` (and, when
  // `quietMs` > 0, nothing more for that long).
  ::testing::AssertionResult ask(const Bytes& request, const Bytes& answer, int quietMs = 0);
  // Sends the bytes and returns what follows their echo within the time.
  ::testing::AssertionResult askAny(const Bytes& request, size_t answerLength, Bytes& answer);

  ::testing::AssertionResult versionBlock(std::string& block);
  // Selection through version string; seeds the scrambler as the updater does.
  ::testing::AssertionResult handshake(const TargetInfo& target);
  // The model code byte to send; seeds the scrambler from it and the link byte.
  Bytes modelCode(const TargetInfo& target);
  ::testing::AssertionResult loader(const Bytes& plain);

  // Scrambled frames of the current run.
  Bytes scrambled(const Bytes& plain);
  static Bytes frame(uint8_t command, const Bytes& body);
  static Bytes dataBody(uint32_t address, const Bytes& block);
  static Bytes sumBody(uint16_t sum);
  // Sends a frame of the current run and expects its echo, then `answer`.
  ::testing::AssertionResult sendFrame(uint8_t command, const Bytes& body, const Bytes& answer);

  UpdaterLine& line() { return line_; }

 private:
  UpdaterLine& line_;
  ReferenceScrambler scrambler_;
};

}  // namespace simtest
