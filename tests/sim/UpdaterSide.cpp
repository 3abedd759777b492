/*
 * Stands in for the updater on a line to the simulated radio and checks each answer as a gtest
 * assertion. Every exchange goes through askAny: it sends, reads back the echo and compares it,
 * then reads the answer. ask compares that answer as well. handshake, loader and sendFrame build
 * on ask in the order the radio needs them. handshake seeds scrambler_ through modelCode, and
 * loader and sendFrame keep moving that one state on, so a run's frames only match if they come in
 * the order the radio reads them.
 */
#include "sim/UpdaterSide.h"

#include <cstdio>

namespace simtest {

// Fields follow TargetInfo's order. The last two carry "0.00-000" as version string, which
// handshake takes as a processor without a loader.
const TargetInfo kMain = {"main", 0x00, "RXQV7140M", 99, "1.10-E02", 0xF00000, 0xFFFFFF, 256};
const TargetInfo kController = {"controller", 0x02, "RXQV7140F", 30, "2.00-E01", 0x0, 0xBF7FF, 128};
const TargetInfo kSub = {"sub", 0x01, "RXQV7140S", 40, "3.01-E00", 0x0, 0x17FFF, 256};
const TargetInfo kDvDsp = {"dvdsp", 0x04, "RXQV7140D", 30, "0.00-000", 0x10000, 0x3FFFF, 256};
const TargetInfo kIfDsp = {"ifdsp", 0x03, "RXQV7140I", 30, "0.00-000", 0x0, 0x1FFFF, 256};

namespace {

// Puts at most 48 bytes in a failure message, each as "%02X " (three characters plus the
// terminator fill cell). For example {0x05, 0xAA} gives "05 AA ", and a 60-byte block also gets
// "... (60 bytes)".
std::string hex(const Bytes& bytes) {
  std::string out;
  char cell[4];
  for (size_t i = 0; i < bytes.size() && i < 48; ++i) {
    std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
    out += cell;
  }
  if (bytes.size() > 48) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace

::testing::AssertionResult UpdaterSide::askAny(const Bytes& request, size_t answerLength, Bytes& answer) {
  // The echo is read with the request's own length, so a short or altered echo fails before any
  // answer is read.
  if (!line_.send(request)) return ::testing::AssertionFailure() << "cannot send";
  const Bytes echo = line_.receive(request.size());
  if (echo != request)
    return ::testing::AssertionFailure() << "echo " << hex(echo) << "instead of " << hex(request);
  // receive returns whatever came before its deadline, so answer can be shorter than answerLength;
  // askAny does not fail on that, and its callers check.
  answer = line_.receive(answerLength);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UpdaterSide::ask(const Bytes& request, const Bytes& answer, int quietMs) {
  Bytes got;
  ::testing::AssertionResult sent = askAny(request, answer.size(), got);
  if (!sent) return sent;
  // Any byte that arrives during the quiet time is added to got, so an extra byte makes the
  // comparison fail.
  if (quietMs > 0) {
    const Bytes more = line_.quietFor(quietMs);
    got.insert(got.end(), more.begin(), more.end());
  }
  if (got != answer)
    return ::testing::AssertionFailure() << "to " << hex(request) << "the answer was " << hex(got)
                                         << "instead of " << hex(answer);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UpdaterSide::versionBlock(std::string& block) {
  Bytes got;
  ::testing::AssertionResult sent = askAny({0x05}, 36, got);
  if (!sent) return sent;
  // A short read (timeout) fails here with the count, since only a full 36 bytes is taken as the
  // block.
  if (got.size() != 36) return ::testing::AssertionFailure() << got.size() << " bytes: " << hex(got);
  block.assign(got.begin(), got.end());
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UpdaterSide::handshake(const TargetInfo& t) {
  // 0x5A ^ 0xFF = 0xA5, the answer expected for the link byte.
  const uint8_t complement = static_cast<uint8_t>(kLinkByte ^ 0xFF);
  // modelCode(t) runs while this array is built, so the scrambler is reseeded before the first
  // step is sent, even if the hand-shake fails early.
  const Bytes steps[][2] = {{{t.selection}, {kAccepted}},
                            {bytesOf(t.accessCode), {0x55}},
                            {{0x00}, {0x00}},
                            {{kLinkByte}, {complement}},
                            {modelCode(t), {kAccepted}}};
  for (const auto& step : steps) {
    ::testing::AssertionResult r = ask(step[0], step[1]);
    if (!r) return r << " (" << t.name << " hand-shake)";
  }
  // The processors without a loader add their readiness.
  const bool hasLoader = std::string(t.versionString) != "0.00-000";
  // A processor without a loader answers its version string with two kAccepted bytes instead of
  // one.
  const Bytes accepted = hasLoader ? Bytes{kAccepted} : Bytes{kAccepted, kAccepted};
  return ask(bytesOf(t.versionString), accepted);
}

Bytes UpdaterSide::modelCode(const TargetInfo& t) {
  // Seeds s0 with the model code XOR the link byte and s1 with 0xA7. For kMain (99 = 0x63): s0 =
  // 0x39, and the first key is 0x39 + 0xA7 = 0xE0.
  scrambler_ = {static_cast<uint8_t>(t.modelCode ^ kLinkByte), 0xA7};
  return {t.modelCode};
}

::testing::AssertionResult UpdaterSide::loader(const Bytes& plain) {
  // Two big-endian length bytes, for example 300 bytes gives {0x01, 0x2C}. The radio answers them
  // with the same two bytes after the echo.
  const Bytes length = {static_cast<uint8_t>(plain.size() >> 8), static_cast<uint8_t>(plain.size())};
  ::testing::AssertionResult r = ask(length, length);
  if (!r) return r << " (loader length)";
  // The loader goes out scrambled, so the scrambler state after it is where the first frame
  // starts.
  return ask(scrambled(plain), {kAccepted});
}

Bytes UpdaterSide::scrambled(const Bytes& plain) { return scrambler_.scramble(plain); }

Bytes UpdaterSide::frame(uint8_t command, const Bytes& body) {
  Bytes out = {0xFE, 0xFE, command};
  for (uint8_t b : body) {
    // Each body byte from 0xFA up is sent as 0xFF and its low nibble (0xFD becomes FF 0D), so the
    // 0xFD end marker cannot turn up inside a body. The command byte is not escaped.
    if (b >= 0xFA) {
      out.push_back(0xFF);
      out.push_back(b & 0x0F);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(0xFD);
  return out;
}

Bytes UpdaterSide::dataBody(uint32_t address, const Bytes& block) {
  // A 24-bit big-endian address, for example 0xF00100 gives F0 01 00.
  Bytes body = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                static_cast<uint8_t>(address)};
  body.insert(body.end(), block.begin(), block.end());
  return body;
}

Bytes UpdaterSide::sumBody(uint16_t sum) {
  return {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
}

::testing::AssertionResult UpdaterSide::sendFrame(uint8_t command, const Bytes& body, const Bytes& answer) {
  // The whole frame, preamble included, is scrambled, so the echo is compared with the scrambled
  // bytes.
  return ask(scrambled(frame(command, body)), answer);
}

}  // namespace simtest
