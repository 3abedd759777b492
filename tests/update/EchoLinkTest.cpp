#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <vector>

#include "platform/TickCount.h"
#include "sequencer/EchoLink.h"
#include "support/PtyPort.h"
#include "serial/SerialPort.h"
#include "support/ManualClock.h"
#include "update/SeqRunner.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kArriveMs = 1000;
// How long the radio's side listens to be sure nothing more was sent.
constexpr int kQuietMs = 50;

// An EchoLink over a port object open on a pseudo-terminal; the test plays
// the radio on the master side.
class EchoLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(port_.open(pty_.port(), "38400,N,8,1"));
  }

  // The radio's side sends the bytes; true once the port holds `waiting`.
  bool Answer(const Bytes& bytes, uint32_t waiting) {
    pty_.writeMaster(bytes);
    QDeadlineTimer deadline(kArriveMs);
    while (port_.inCount() < waiting && !deadline.hasExpired()) QThread::msleep(1);
    return port_.inCount() == waiting;
  }

  Bytes Sent(size_t count) { return pty_.readMaster(count, kArriveMs); }

  PtyPort pty_{7};
  SerialPort port_;
  EchoLink link_{port_, TickClock::system()};
};

struct EchoCase {
  const char* name;
  Bytes sent;
  Bytes back;  // what the radio's side returns
  EchoLink::Echo echo;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class EchoCheckTest : public EchoLinkTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoCheckTest, JudgesTheBytesThatCameBack) {
  const EchoCase& c = GetParam();
  link_.send(c.sent);
  EXPECT_EQ(Sent(c.sent.size()), c.sent);
  ASSERT_TRUE(Answer(c.back, static_cast<uint32_t>(c.back.size())));
  EXPECT_EQ(link_.checkEcho(), c.echo);
}

const EchoCase kEchoes[] = {
    {"NothingSent", {}, {}, EchoLink::Echo::Clear},
    {"EchoMatches", {0x05, 0xFE, 0x00}, {0x05, 0xFE, 0x00}, EchoLink::Echo::Clear},
    {"EchoNotAllBack", {0x05, 0xFE, 0x00}, {0x05, 0xFE}, EchoLink::Echo::Waiting},
    {"EchoChanged", {0x05, 0xFE, 0x00}, {0x05, 0x01, 0x00}, EchoLink::Echo::Broken},
};

INSTANTIATE_TEST_SUITE_P(EchoLink, EchoCheckTest, ::testing::ValuesIn(kEchoes),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo is taken and no more: the answer behind it stays for the state
// that waits for it, and a clear echo is not expected again.
TEST_F(EchoLinkTest, EchoLeavesTheAnswerBehindIt) {
  link_.send(0x05);
  ASSERT_TRUE(Answer({0x05, 0xAA}, 2));
  EXPECT_EQ(link_.checkEcho(), EchoLink::Echo::Clear);
  EXPECT_EQ(link_.checkEcho(), EchoLink::Echo::Clear);
  EXPECT_EQ(link_.takeReply(0xAA), EchoLink::Reply::Wanted);
}

TEST_F(EchoLinkTest, ForgottenEchoIsNotWaitedFor) {
  link_.send(Bytes{0x01, 0x02});
  EXPECT_EQ(link_.checkEcho(), EchoLink::Echo::Waiting);
  link_.forgetEcho();
  EXPECT_EQ(link_.checkEcho(), EchoLink::Echo::Clear);
}

TEST_F(EchoLinkTest, ReadUntilDropsOtherBytesAndLeavesTheRest) {
  EXPECT_FALSE(link_.readUntil(0xAA));
  ASSERT_TRUE(Answer({0x31, 0x00, 0xAA, 0x77}, 4));
  EXPECT_TRUE(link_.readUntil(0xAA));
  EXPECT_EQ(link_.readByte(), 0x77);
  EXPECT_EQ(link_.readByte(), std::nullopt);
}

TEST_F(EchoLinkTest, ReplyIsTheNextByteWhateverItIs) {
  EXPECT_EQ(link_.takeReply(0xAA), EchoLink::Reply::None);
  ASSERT_TRUE(Answer({0x55, 0xAA}, 2));
  EXPECT_EQ(link_.takeReply(0xAA), EchoLink::Reply::Other);
  EXPECT_EQ(link_.takeReply(0xAA), EchoLink::Reply::Wanted);
  EXPECT_EQ(link_.takeReply(0xAA), EchoLink::Reply::None);
}

TEST_F(EchoLinkTest, FlushDropsWhatHasCome) {
  ASSERT_TRUE(Answer(Bytes(300, 0x31), 300));
  link_.flush();
  EXPECT_EQ(port_.inCount(), 0u);
  EXPECT_EQ(link_.readByte(), std::nullopt);
}

// A request goes out again every 100 ms while nothing comes in, at once
// after pollNow, and not at all while an answer waits.
TEST_F(EchoLinkTest, PollRepeatsEvery100MsWhileTheRadioIsSilent) {
  ManualClock clock(5000);
  uint32_t& now = clock.now;
  const Bytes request{0x05};
  link_.pollRequest(request);
  EXPECT_EQ(Sent(1), request) << "the first request goes out at once";
  for (const uint32_t later : {1u, 99u}) {
    now = 5000 + later;
    link_.pollRequest(request);
    EXPECT_TRUE(pty_.readMaster(1, kQuietMs).empty()) << later << " ms after";
  }
  now = 5100;
  link_.pollRequest(request);
  EXPECT_EQ(Sent(1), request) << "100 ms after";
  now = 5101;
  link_.pollNow();
  link_.pollRequest(request);
  EXPECT_EQ(Sent(1), request) << "after pollNow";
  ASSERT_TRUE(Answer({0x05}, 1));
  now = 6000;
  link_.pollRequest(request);
  EXPECT_TRUE(pty_.readMaster(1, kQuietMs).empty()) << "while an answer waits";
}

}  // namespace
