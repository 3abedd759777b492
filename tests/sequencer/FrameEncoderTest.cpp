/*
 * Tests the frame encoder against hand-written layouts. A data frame is FE FE, a command byte, a
 * big-endian 24-bit address, the body and FD. The address and body bytes 0xFA..0xFF become 0xFF
 * followed by their low nibble. The wire form is scrambled by a running two-byte state. The tests
 * either unscramble it or scramble the expected layout with a separate reference scrambler. The
 * state carries over from one scrambled span to the next, so a whole run must match one reference
 * scrambler fed in the same order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sequencer/FrameEncoder.h"
#include "support/ReferenceScrambler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the frame as it goes on the wire, already scrambled, at the length the encoder reports.
Bytes Frame(const FrameEncoder& packet) {
  Bytes out(packet.frameLength());
  packet.copyFrame(out.data());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Mirrors the escaping the tests expect: a byte below 0xFA is kept, otherwise 0xFF is written and
// then the low nibble, so 0xFC becomes FF 0C.
Bytes Escaped(const Bytes& body) {
  Bytes out;
  for (uint8_t x : body) {
    if (x < 0xFA) {
      out.push_back(x);
    } else {
      out.push_back(0xFF);
      out.push_back(x & 0x0F);
    }
  }
  return out;
}

struct FrameCase {
  const char* name;
  std::function<void(FrameEncoder&)> build;
  Bytes plain;  // the frame before scrambling
};

TEST(FrameEncoderTest, FramesMatchTheirLayoutBeforeScrambling) {
  const Bytes zeros16(16, 0x00);
  const Bytes highBytes = {0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x00};
  // The address is escaped like the body. 0x00FAFB goes out as 00, FF 0A, FF 0B.
  const FrameCase cases[] = {
      {"compare frame at the MAIN CPU boot area",
       [&](FrameEncoder& p) { p.buildDataFrame(zeros16.data(), 0xFFC000, 16, FrameEncoder::kCmdCompare); },
       Cat({{0xFE, 0xFE, 0x08, 0xFF, 0x0F, 0xC0, 0x00}, zeros16, {0xFD}})},
      {"bytes 0xFA..0xFF in the body are escaped",
       [&](FrameEncoder& p) { p.buildDataFrame(highBytes.data(), 0x00FAFB, 8, FrameEncoder::kCmdWrite); },
       {0xFE, 0xFE, 0x00, 0x00, 0xFF, 0x0A, 0xFF, 0x0B, 0xF9, 0xFF, 0x0A, 0xFF, 0x0B, 0xFF,
        0x0C, 0xFF, 0x0D, 0xFF, 0x0E, 0xFF, 0x0F, 0x00, 0xFD}},
      {"only the low 24 bits of the address are sent",
       [&](FrameEncoder& p) { p.buildDataFrame(highBytes.data(), 0x7F123456, 1, FrameEncoder::kCmdWrite); },
       {0xFE, 0xFE, 0x00, 0x12, 0x34, 0x56, 0xF9, 0xFD}},
      {"a command byte is never escaped",
       [&](FrameEncoder& p) { p.buildDataFrame(zeros16.data(), 0, 0, 0xFF); },
       {0xFE, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0xFD}},
      {"check-sum frame", [](FrameEncoder& p) { p.buildSumFrame(0x1234); },
       {0xFE, 0xFE, 0x01, 0x12, 0x34, 0xFD}},
      {"check-sum frame with escaped bytes", [](FrameEncoder& p) { p.buildSumFrame(0xFAFD); },
       {0xFE, 0xFE, 0x01, 0xFF, 0x0A, 0xFF, 0x0D, 0xFD}},
      {"end frame", [](FrameEncoder& p) { p.buildEndFrame(); }, {0xFE, 0xFE, 0x0F, 0x01, 0xFD}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameEncoder packet;
    // Each case uses a fresh encoder with the same seed, so a fresh reference scrambler can
    // unscramble that frame on its own.
    packet.setScramble(0x3C, 0xA7);
    c.build(packet);
    const Bytes wire = Frame(packet);
    ASSERT_EQ(wire.size(), c.plain.size());
    EXPECT_EQ((ReferenceScrambler{0x3C, 0xA7}.unscramble(wire)), c.plain);
  }
}

TEST(FrameEncoderTest, ScramblerKnownVector) {
  FrameEncoder packet;
  packet.setScramble(0x00, 0x00);
  uint8_t bytes[] = {0x10, 0x20};
  // With a zero seed the first byte comes out unchanged, while the second already depends on the
  // state the first left.
  packet.scramble(bytes, 2);
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[1], 0x31);
  // State (0x20, 0x02): a zero byte now comes out as 0x20 + 0x02.
  uint8_t next = 0x00;
  packet.scramble(&next, 1);
  EXPECT_EQ(next, 0x22);
}

// A target run is one stream: loader bytes, every frame (sent or not), the
// check-sum frame and the end frame, each scrambled where the last stopped.
TEST(FrameEncoderTest, LoaderAndFramesFormOneStream) {
  const Bytes loader = {0x01, 0xFF, 0xFE, 0x80, 0x00, 0x7F, 0xFD};
  const Bytes blockA(128, 0xAB);
  const Bytes blockB = {0xFA, 0x00, 0xFF, 0x10};
  FrameEncoder packet;
  // 99 ^ 0x5C is 0x3F. The reference below gets the same expression so both start from one state.
  packet.setScramble(99 ^ 0x5C, 0xA7);
  Bytes wire = loader;
  // The loader bytes are scrambled raw, with no framing or escaping. They advance the state that
  // the first frame then continues from.
  packet.scramble(wire.data(), static_cast<int32_t>(wire.size()));
  packet.buildDataFrame(blockA.data(), 0x4000, 128, FrameEncoder::kCmdCompare);
  const Bytes frameA = Frame(packet);
  packet.buildDataFrame(blockB.data(), 0x4080, 4, FrameEncoder::kCmdWrite);
  const Bytes frameB = Frame(packet);
  packet.buildSumFrame(0xBEEF);
  const Bytes sum = Frame(packet);
  packet.buildEndFrame();
  const Bytes end = Frame(packet);

  // A single reference scrambler, fed the spans in the order sent, must reproduce every one.
  // Restarting it between spans would break every comparison after the loader.
  ReferenceScrambler reference{99 ^ 0x5C, 0xA7};
  EXPECT_EQ(reference.scramble(loader), wire);
  const Bytes plainA = Cat({{0xFE, 0xFE, 0x08, 0x00, 0x40, 0x00}, blockA, {0xFD}});
  EXPECT_EQ(reference.scramble(plainA), frameA);
  // In blockB, FA and FF become FF 0A and FF 0F, while 00 and 10 pass through.
  EXPECT_EQ(reference.scramble({0xFE, 0xFE, 0x00, 0x00, 0x40, 0x80, 0xFF, 0x0A, 0x00, 0xFF,
                                0x0F, 0x10, 0xFD}),
            frameB);
  EXPECT_EQ(reference.scramble({0xFE, 0xFE, 0x01, 0xBE, 0xEF, 0xFD}), sum);
  EXPECT_EQ(reference.scramble({0xFE, 0xFE, 0x0F, 0x01, 0xFD}), end);
}

// Frames of changing size, each fully escaped or not, must come out whole:
// a small frame after a large one, and a frame whose worst case exceeds
// what the buffer was sized for even though its request equals the length
// of the (escaped) frame before it.
TEST(FrameEncoderTest, FramesOfChangingSizeComeOutWhole) {
  struct Block {
    int32_t length;
    uint8_t value;
    int32_t address;
  };
  // 128 x 0xFF at 0xFFFFFF makes a 266-byte frame; 259 bytes then ask for
  // 259 + 7 = 266 bytes again but need 3 + 6 + 518 + 1.
  const Block blocks[] = {{128, 0xFF, 0xFFFFFF}, {259, 0xFF, 0xFFFFFF}, {16, 0x00, 0x10},
                          {256, 0xFC, 0xFAFAFA}, {256, 0x11, 0x0}, {1, 0xFD, 0x0}};
  FrameEncoder packet;
  packet.setScramble(0x00, 0xA7);
  ReferenceScrambler reference{0x00, 0xA7};
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.length);
    const Bytes data(b.length, b.value);
    packet.buildDataFrame(data.data(), b.address, b.length, FrameEncoder::kCmdWrite);
    const Bytes address = {static_cast<uint8_t>(b.address >> 16),
                           static_cast<uint8_t>(b.address >> 8), static_cast<uint8_t>(b.address)};
    // A frame is 3 + escaped address + escaped body + 1 bytes. For example, 256 × 0xFC at 0xFAFAFA
    // gives 3 + 6 + 512 + 1 = 522.
    const Bytes expected = Cat({{0xFE, 0xFE, 0x00}, Escaped(address), Escaped(data), {0xFD}});
    EXPECT_EQ(Frame(packet), reference.scramble(expected));
  }
}

TEST(FrameEncoderTest, EscapeReturnsBytesWritten) {
  const uint8_t in[] = {0x00, 0xF9, 0xFA, 0xFF};
  uint8_t out[8] = {};
  // Four inputs with two escaped give 4 + 2 = 6 bytes, and an empty input writes nothing and
  // returns 0.
  ASSERT_EQ(FrameEncoder::escape(out, in, 4), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x00, 0xF9, 0xFF, 0x0A, 0xFF, 0x0F}));
  EXPECT_EQ(FrameEncoder::escape(out, in, 0), 0);
}

}  // namespace
