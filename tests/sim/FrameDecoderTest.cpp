// The radio's frame decoder on plain bytes, and the whole boot monitor on
// random input.
#include <gtest/gtest.h>

#include <random>

#include "sim/BootMonitor.h"
#include "sim/FrameDecoder.h"

namespace {

using sim::Command;
using sim::FrameDecoder;
using sim::FrameFailure;
using Bytes = std::vector<uint8_t>;

// One result of decoding, with the failure and body copied at once so that later bytes cannot
// change them.
struct Outcome {
  FrameDecoder::Result result;
  FrameFailure failure;
  Bytes body;
};

// Feeds all bytes; returns every result other than Pending.
std::vector<Outcome> decode(FrameDecoder& decoder, const Bytes& bytes) {
  std::vector<Outcome> out;
  for (uint8_t b : bytes) {
    const FrameDecoder::Result r = decoder.push(b);
    if (r == FrameDecoder::Result::Pending) continue;
    // failure() is recorded with every result, but a body is kept only for a Frame.
    out.push_back({r, decoder.failure(), r == FrameDecoder::Result::Frame ? decoder.frame().body : Bytes{}});
  }
  return out;
}

TEST(FrameDecoder, TakesEachCommandAndUnescapesItsBody) {
  struct Case {
    Bytes wire;
    Command command;
    Bytes body;
  };
  const Case cases[] = {
      {{0xFE, 0xFE, 0x0F, 0x01, 0xFD}, Command::End, {0x01}},
      {{0xFE, 0xFE, 0x01, 0xFF, 0x0A, 0x12, 0xFD}, Command::Checksum, {0xFA, 0x12}},
      {{0xFE, 0xFE, 0x08, 0xFF, 0x0F, 0xC0, 0x00, 0xFF, 0x0B, 0xFF, 0x0C, 0xFF, 0x0D, 0xFF, 0x0E, 0xFD},
       Command::Compare, {0xFF, 0xC0, 0x00, 0xFB, 0xFC, 0xFD, 0xFE}},
      // A longer head is still a head.
      {{0xFE, 0xFE, 0xFE, 0x00, 0x00, 0x40, 0x00, 0x99, 0xFD}, Command::Write, {0x00, 0x40, 0x00, 0x99}},
  };
  for (const Case& c : cases) {
    FrameDecoder decoder;
    const std::vector<Outcome> got = decode(decoder, c.wire);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, FrameDecoder::Result::Frame);
    EXPECT_EQ(decoder.frame().command, c.command);
    EXPECT_EQ(got[0].body, c.body);
    // After a complete frame the decoder is back waiting for a head.
    EXPECT_EQ(decoder.state(), FrameDecoder::State::Head1);
  }
}

TEST(FrameDecoder, NamesEachFailureOnceAndFindsTheNextFrame) {
  struct Case {
    Bytes wire;
    FrameFailure failure;
  };
  Bytes tooLong = {0xFE, 0xFE, 0x00};
  // The command is followed by 3 + 257 zero bytes before the end byte, which is more body than the
  // decoder accepts.
  tooLong.insert(tooLong.end(), 3 + 257, 0x00);
  tooLong.push_back(0xFD);
  const Case cases[] = {
      {{0x12, 0x34, 0xFD}, FrameFailure::BadHead},
      {{0xFE, 0x12}, FrameFailure::BadHead},
      {{0xFE, 0xFE, 0x05, 0x00, 0xFD}, FrameFailure::UnknownCommand},
      {{0xFE, 0xFE, 0x00, 0xFF, 0x09, 0xFD}, FrameFailure::BadEscape},
      {{0xFE, 0xFE, 0x00, 0xFA, 0xFD}, FrameFailure::UnescapedByte},
      {{0xFE, 0xFE, 0x00, 0x01, 0x02}, FrameFailure::CutShort},  // the good frame's head cuts it
      {tooLong, FrameFailure::TooLong},
      {{0xFE, 0xFE, 0x00, 0x00, 0x40, 0x00, 0xFD}, FrameFailure::WrongLength},
      {{0xFE, 0xFE, 0x01, 0x00, 0x00, 0x00, 0xFD}, FrameFailure::TooLong},
      {{0xFE, 0xFE, 0x0F, 0x00, 0xFD}, FrameFailure::WrongLength},
  };
  // The good frame is appended after each bad input, so every case must give exactly one failure
  // and then recover.
  const Bytes good = {0xFE, 0xFE, 0x0F, 0x01, 0xFD};
  for (const Case& c : cases) {
    FrameDecoder decoder;
    Bytes wire = c.wire;
    wire.insert(wire.end(), good.begin(), good.end());
    const std::vector<Outcome> got = decode(decoder, wire);
    // The streamed failure name shows which case broke.
    ASSERT_EQ(got.size(), 2u) << sim::frameFailureText(c.failure);
    EXPECT_EQ(got[0].result, FrameDecoder::Result::Failed);
    EXPECT_EQ(got[0].failure, c.failure) << sim::frameFailureText(got[0].failure);
    EXPECT_EQ(got[1].result, FrameDecoder::Result::Frame) << sim::frameFailureText(c.failure);
  }
}

// Whatever came before, a whole frame is always understood.
TEST(FrameDecoder, RandomBytesNeverHideTheNextGoodFrame) {
  // A fixed seed keeps every round the same from one run to the next.
  std::mt19937 random(5310);
  const Bytes good = {0xFE, 0xFE, 0x01, 0x12, 0xFF, 0x0D, 0xFD};
  for (int round = 0; round < 2000; ++round) {
    FrameDecoder decoder;
    // Each round feeds between 0 and 599 noise bytes.
    Bytes noise(random() % 600);
    // One byte in three is taken from 0xF9..0xFF, the values the wire cases above are built from,
    // so the noise often looks like part of a frame.
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random() % 3 == 0 ? 0xF9 + random() % 7 : random());
    decode(decoder, noise);
    const std::vector<Outcome> got = decode(decoder, good);
    // The bytes of the good frame can also end a frame left open by the noise, so a failure may
    // come first; only the last outcome must be the frame.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().result, FrameDecoder::Result::Frame) << "round " << round;
    EXPECT_EQ(got.back().body, (Bytes{0x12, 0xFD}));
    // Even after noise, a body never grows past the address bytes plus one maximum block.
    EXPECT_LE(decoder.frame().body.size(), FrameDecoder::kAddressBytes + FrameDecoder::kMaxBlock);
  }
}

// Random bytes in every stage of the boot monitor: each byte comes back
// first, the answers stay short, and nothing breaks.
TEST(BootMonitorFuzz, EchoesEveryByteFirstWhateverItIsFed) {
  sim::FlashBank flash;
  sim::VersionReport report;
  sim::FaultPlan faults;
  sim::SimStats stats;
  sim::Trace trace;
  sim::BootMonitor monitor(flash, report, faults, stats, trace);
  std::mt19937 random(42);
  // Walks into the hand-shake often by sending the pieces of it between the noise.
  const Bytes openers[] = {{0x05}, {0x04}, {0x01}, {'R', 'X', 'Q', 'V', '7', '1', '4', '0', 'S'},
                           {0x00}, {40}, {'1', '.', '0', '0', '-', 'E', '0', '0'}, {0x00, 0x10}};
  std::vector<uint8_t> out;
  for (int round = 0; round < 20000; ++round) {
    Bytes input = openers[random() % std::size(openers)];
    // Each round adds 0 to 39 random bytes after its opener.
    for (size_t n = random() % 40; n > 0; --n) input.push_back(static_cast<uint8_t>(random()));
    for (uint8_t b : input) {
      // The reply is cleared for each byte, so the checks apply to that byte's answer alone.
      out.clear();
      monitor.receive(b, out);
      ASSERT_FALSE(out.empty());
      ASSERT_EQ(out[0], b);
      // A reply is at most the echoed byte plus one version report.
      ASSERT_LE(out.size(), 1u + sim::VersionReport::kSize);
    }
    // About one round in 50 closes the line partway through the input.
    if (random() % 50 == 0) monitor.lineClosed();
  }
}

}  // namespace
