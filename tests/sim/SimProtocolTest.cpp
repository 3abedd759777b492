// The simulated radio driven from the updater's side over its pseudo-terminal.
#include <gtest/gtest.h>

#include "sim/FlashImage.h"
#include "sim/RadioSession.h"

namespace simtest {
namespace {

// Radio and line for one test, the line already open.
class SimRadioTest : public ::testing::Test, protected RadioSession {};

TEST_F(SimRadioTest, PublishesItselfAndAnswersTheVersionRequestWithPlaceholders) {
  ASSERT_TRUE(start({"--name", "ZR-5310 Test A"}));
  EXPECT_EQ(readText(sim.comPath() + ".name"), "ZR-5310 Test A\n");
  std::string block;
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block, std::string(kBlankVersions));
  // Asked again, the same answer: nothing of the first lingers.
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block, std::string(kBlankVersions));
  EXPECT_TRUE(line.quietFor(100).empty());
}

// Flash files with a version stored as each processor stores it; the options
// that load them.
std::vector<std::string> versionedFlash(const SimProcess& dir) {
  FlashImage main(0xF00000, 0xFFFFFF);
  main.put(0xF00480, "1.23-E45");
  FlashImage controller(0x0, 0xBF7FF);
  controller.put(0xBF7F8, Bytes{0x00, 0x50, 0x00, 0x08});  // 0x8005000, less the base
  controller.put(0x5000, "2.34-A56");
  FlashImage sub(0x4000, 0x4FFF);
  sub.put(0x41C4, "3.45-E67");
  FlashImage dv(0x10000, 0x100FF);
  dv.put(0x1000E, Bytes{0, '4', 0, '.', 0, '5', 0, '6', 0, '-', 0, '7', 0, '8', 0, '9', 0, '0'});
  FlashImage ifdsp(0x1FF00, 0x1FFFF);
  ifdsp.put(0x1FF04, "5678");
  const std::string files[] = {dir.file("main.img"), dir.file("controller.img"), dir.file("sub.img"),
                               dir.file("dv.img"), dir.file("if.img")};
  main.save(files[0]);
  controller.save(files[1]);
  sub.save(files[2]);
  dv.save(files[3]);
  ifdsp.save(files[4]);
  return {"--load", "main=" + files[0], "--load", "2=" + files[1], "--load", "sub=" + files[2] + "@0x4000",
          "--load", "dvdsp=" + files[3] + "@65536", "--load", "ifdsp=" + files[4] + "@0x1FF00"};
}

// Each processor's version as its flash holds it, then each deliberate change.
TEST(SimVersionReport, FollowsTheFlashAndTheChangesAskedFor) {
  struct Case {
    std::vector<std::string> options;
    std::string block;
  };
  const std::string stored = "1.23-E45" "3.45-E67" "2.34-A56" "5678" "04567890";
  const Case cases[] = {
      {{}, stored},
      {{"--older", "main"}, "1.23-E44" "3.45-E67" "2.34-A56" "5678" "04567890"},
      {{"--newer", "dvdsp", "--newer", "ifdsp"}, "1.23-E45" "3.45-E67" "2.34-A56" "5679" "04567891"},
      {{"--older", "controller", "--newer", "sub"}, "1.23-E45" "3.45-E68" "2.34-A55" "5678" "04567890"},
      {{"--region", "J"}, "1.23-J45" "3.45-E67" "2.34-A56" "5678" "04567890"},
      {{"--malformed", "sub"}, "1.23-E45" "3.#5-E67" "2.34-A56" "5678" "04567890"},
      {{"--report", "main=1.00-A", "--report", "ifdsp=123456"},
       "1.00-A  " "3.45-E67" "2.34-A56" "1234" "04567890"},
  };
  for (const Case& c : cases) {
    RadioSession radio;
    std::vector<std::string> options = versionedFlash(radio.sim);
    options.insert(options.end(), c.options.begin(), c.options.end());
    ASSERT_TRUE(radio.start(options));
    std::string block;
    ASSERT_TRUE(radio.updater.versionBlock(block));
    EXPECT_EQ(block, c.block) << ::testing::PrintToString(c.options);
  }
}

// SUB CPU: loader, boot compare that finds a difference, boot rewrite,
// application blocks, check-sum, end; the port stays and the flash holds
// exactly what was written.
TEST_F(SimRadioTest, RunWithLoaderWritesTheFlashAndReportsTheNewVersion) {
  // The dump folder does not exist yet: the radio makes it.
  ASSERT_TRUE(start({"--dump", sim.file("dump")}));
  FlashImage expected(0x0, 0x17FFF);
  const Bytes bootBlock = FlashImage::pattern(256, 1);
  const Bytes appBlock = FlashImage::pattern(256, 2);
  Bytes versionBlock = FlashImage::pattern(256, 3);
  std::copy_n("3.01-E00", 8, versionBlock.begin() + 0xC4);

  ASSERT_TRUE(updater.handshake(kSub));
  ASSERT_TRUE(updater.loader(FlashImage::pattern(300, 9)));
  // A blank block matches the blank flash; a written one does not.
  ASSERT_TRUE(updater.sendFrame(kCompare, UpdaterSide::dataBody(0x0, Bytes(256, 0xFF)), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kCompare, UpdaterSide::dataBody(0x100, bootBlock), {kNo}));
  const std::pair<uint32_t, Bytes> writes[] = {
      {0x100, bootBlock}, {0x4100, versionBlock}, {0x17F00, appBlock}};
  for (const auto& [address, block] : writes) {
    ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(address, block), {kOk})) << address;
    expected.put(address, block);
  }
  ASSERT_TRUE(updater.sendFrame(kCompare, UpdaterSide::dataBody(0x100, bootBlock), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(expected.sum16(0, 0x17FFF)), {kOk}));
  ASSERT_TRUE(updater.ask(updater.scrambled(UpdaterSide::frame(kEnd, {0x01})), {}, 100));

  // Restarted on the same port, back in the boot menu.
  std::string block;
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block.substr(8, 8), "3.01-E00");

  line.close();
  std::vector<std::string> lines;
  ASSERT_EQ(sim.stop(&lines), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("\"sub\":{\"runs\":1,\"loader_bytes\":300,\"compare\":3,\"write\":3,"
                              "\"checksum\":1,\"end\":1,\"differ\":1,\"nak\":0,\"checksum_ok\":1"),
            std::string::npos)
      << lines.back();
  EXPECT_NE(lines.back().find("\"restarts\":1,\"vanishes\":0"), std::string::npos) << lines.back();
  EXPECT_TRUE(readFile(sim.file("dump/sub.bin")) == expected.bytes());
}

// A loader target starts from an erased application pass: what was in the
// flash before is gone even where no block is written.
TEST_F(SimRadioTest, LoaderErasesTheApplicationPassAndTheBootAreaBeforeItsFirstWrite) {
  FlashImage old(0x0, 0x17FFF);
  old.put(0x0, FlashImage::pattern(0x18000, 5));
  ASSERT_TRUE(old.save(sim.file("sub.img")));
  ASSERT_TRUE(start({"--load", "sub=" + sim.file("sub.img"), "--dump", sim.file(""), "--summary",
                     sim.file("summary.json")}));

  ASSERT_TRUE(updater.handshake(kSub));
  ASSERT_TRUE(updater.loader({0x00}));
  // The boot area is kept while only compared, then erased whole by its first write.
  ASSERT_TRUE(updater.sendFrame(kCompare, UpdaterSide::dataBody(0x3F00, old.block(0x3F00, 256)), {kOk}));
  const Bytes bootBlock = FlashImage::pattern(256, 7);
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x0, bootBlock), {kOk}));
  // Writing the same place again cannot raise bits: it fails its verify.
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x0, Bytes(256, 0x00)), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x0, bootBlock), {kNo}));
  line.close();
  ASSERT_EQ(sim.stop(), 0);

  FlashImage expected(0x0, 0x17FFF);
  expected.put(0x0, Bytes(256, 0x00));
  EXPECT_TRUE(readFile(sim.file("sub.bin")) == expected.bytes());
  const std::string summary = readText(sim.file("summary.json"));
  EXPECT_NE(summary.find("\"sub\":{\"runs\":1,\"loader_bytes\":1,\"compare\":1,\"write\":3,"),
            std::string::npos)
      << summary;
  EXPECT_EQ(readText(sim.file("manifest.txt")),
            "main 0xF00000 0xFFFFFF\ncontroller 0x000000 0x0BFFFF\nsub 0x000000 0x017FFF\n"
            "dvdsp 0x000000 0x03FFFF\nifdsp 0x000000 0x01FFFF\n");
}

// IF DSP: no loader, a second 0xAA, the check-sum held until the last block
// and judged after it; the port stays.
TEST_F(SimRadioTest, RunWithoutLoaderJudgesTheChecksumAfterTheLastBlock) {
  ASSERT_TRUE(start());
  FlashImage expected(0x0, 0x1FFFF);
  ASSERT_TRUE(updater.handshake(kIfDsp));
  const Bytes first = FlashImage::pattern(256, 4);
  Bytes last(256, 0xFF);
  std::copy_n("2345", 4, last.begin() + 4);
  expected.put(0x0, first);
  expected.put(0x1FF00, last);
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x0, first), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(expected.sum16(0, 0x1FFFF)), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x1FF00, last), {kOk, kOk}));
  ASSERT_TRUE(updater.ask(updater.scrambled(UpdaterSide::frame(kEnd, {0x01})), {}, 100));
  std::string block;
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block.substr(24, 4), "2345");
}

TEST_F(SimRadioTest, WrongChecksumIsRefusedAndTheRightOneAccepted) {
  ASSERT_TRUE(start());
  FlashImage expected(0x0, 0x17FFF);
  ASSERT_TRUE(updater.handshake(kSub));
  ASSERT_TRUE(updater.loader({0x01, 0x02}));
  const Bytes block = FlashImage::pattern(256, 6);
  expected.put(0x4000, block);
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x4000, block), {kOk}));
  const uint16_t sum = expected.sum16(0, 0x17FFF);
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(static_cast<uint16_t>(sum + 1)), {kNo}));
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(sum), {kOk}));
}

TEST_F(SimRadioTest, HeldChecksumThatDiffersIsRefusedAfterTheLastBlock) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(updater.handshake(kIfDsp));
  const uint16_t blank = FlashImage(0x0, 0x1FFFF).sum16(0, 0x1FFFF);
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(static_cast<uint16_t>(blank ^ 1)), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x1FF00, Bytes(256, 0xFF)), {kOk, kNo}));
  // After the last block a check-sum comes too late.
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(blank), {kNo}));
}

// DV DSP restarts off the bus: its port goes and comes back as a new device.
TEST_F(SimRadioTest, RestartOfDvDspTakesThePortAwayAndBringsItBack) {
  ASSERT_TRUE(start({"--restart-ms", "300"}));
  ASSERT_TRUE(updater.handshake(kDvDsp));
  const uint16_t blank = FlashImage(0x10000, 0x3FFFF).sum16(0x10000, 0x3FFFF);
  ASSERT_TRUE(updater.sendFrame(kChecksum, UpdaterSide::sumBody(blank), {kOk}));
  ASSERT_TRUE(updater.sendFrame(kWrite, UpdaterSide::dataBody(0x3FF00, Bytes(256, 0xFF)), {kOk, kOk}));
  ASSERT_TRUE(line.send(updater.scrambled(UpdaterSide::frame(kEnd, {0x01}))));
  // The echo still arrives before the port goes.
  EXPECT_EQ(line.receive(5).size(), 5u);
  EXPECT_EQ(sim.nextLine(2000), "gone COM3");
  EXPECT_FALSE(fileExists(sim.comPath()));
  EXPECT_FALSE(fileExists(sim.comPath() + ".name"));
  EXPECT_TRUE(line.hungUp(1000));

  const std::optional<std::string> back = sim.nextLine(3000);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rfind("ready COM3 /dev/pts/", 0), 0u) << *back;
  ASSERT_TRUE(line.open(sim.comPath()));
  std::string block;
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block, std::string(kBlankVersions));
}

// Closing the port drops whatever was under way: the next open finds the
// boot menu, whatever state the last one left.
TEST_F(SimRadioTest, ClosingThePortReturnsToTheBootMenu) {
  ASSERT_TRUE(start({"--log", sim.file("trace.txt")}));
  ASSERT_TRUE(updater.handshake(kSub));
  ASSERT_TRUE(updater.loader({0x01}));
  // Half a frame, then the updater lets go.
  const Bytes frame =
      updater.scrambled(UpdaterSide::frame(kWrite, UpdaterSide::dataBody(0x4000, Bytes(256, 1))));
  ASSERT_TRUE(line.send(Bytes(frame.begin(), frame.begin() + 100)));
  EXPECT_EQ(line.receive(100).size(), 100u);
  line.close();
  usleep(50'000);
  ASSERT_TRUE(line.open(sim.comPath()));
  std::string block;
  ASSERT_TRUE(updater.versionBlock(block));
  EXPECT_EQ(block, std::string(kBlankVersions));
  EXPECT_NE(readText(sim.file("trace.txt")).find("frame cut short"), std::string::npos);
}

// An updater that closes the port and opens it again at once, before the
// radio has noticed the close, is echoed what it sends after the reopen.
TEST_F(SimRadioTest, WhatIsSentRightAfterAReopenIsEchoed) {
  ASSERT_TRUE(start({"--allow-stray"}));  // letters, not the protocol, on purpose
  const Bytes sent = {'a', 'b', 'c', 'd', 'e'};
  sim.pause();
  line.close();
  ASSERT_TRUE(line.open(sim.comPath()));
  ASSERT_TRUE(line.send(sent));
  sim.resume();
  EXPECT_EQ(line.receive(sent.size()), sent);
}

// Bytes that fit no frame cost one refusal each time, and the next good frame
// is understood again.
TEST_F(SimRadioTest, BadFramesAreRefusedOnceAndTheStreamRecovers) {
  struct Case {
    const char* what;
    Bytes plain;
    size_t refusedAt;  // the byte after whose echo the refusal comes
  };
  const Bytes longFrame = UpdaterSide::frame(kCompare, UpdaterSide::dataBody(0x4000, Bytes(257, 0x00)));
  const Case cases[] = {
      {"stray bytes", {0x11, 0x22, 0x33}, 0},
      {"unknown command", {0xFE, 0xFE, 0x07, 0x01, 0xFD}, 2},
      {"bad escape", {0xFE, 0xFE, 0x00, 0x00, 0xFF, 0x01, 0x00, 0xFD}, 5},
      {"unescaped 0xFB", {0xFE, 0xFE, 0x00, 0x00, 0xFB, 0x00, 0xFD}, 4},
      {"short check-sum", {0xFE, 0xFE, 0x01, 0x12, 0xFD}, 4},
      {"end with another byte", {0xFE, 0xFE, 0x0F, 0x02, 0xFD}, 4},
      {"block too long", longFrame, 3 + 3 + 256},
      {"short block", UpdaterSide::frame(kWrite, UpdaterSide::dataBody(0x4000, Bytes(128, 0))), 3 + 3 + 128},
      {"block outside the areas", UpdaterSide::frame(kWrite, UpdaterSide::dataBody(0x18000, Bytes(256, 0))),
       3 + 3 + 256},
      {"block off its boundary", UpdaterSide::frame(kWrite, UpdaterSide::dataBody(0x4080, Bytes(256, 0))),
       3 + 3 + 256},
  };
  ASSERT_TRUE(start({"--allow-stray"}));  // bad frames, on purpose
  ASSERT_TRUE(updater.handshake(kSub));
  ASSERT_TRUE(updater.loader({0x01}));
  for (const Case& c : cases) {
    const Bytes wire = updater.scrambled(c.plain);
    Bytes expected = wire;
    expected.insert(expected.begin() + static_cast<long>(c.refusedAt) + 1, kNo);
    ASSERT_TRUE(line.send(wire));
    EXPECT_EQ(line.receive(expected.size()), expected) << c.what;
    EXPECT_TRUE(line.quietFor(30).empty()) << c.what;
    ASSERT_TRUE(updater.sendFrame(kCompare, UpdaterSide::dataBody(0x4000, Bytes(256, 0xFF)), {kOk}))
        << "after " << c.what;
  }
}

}  // namespace
}  // namespace simtest
