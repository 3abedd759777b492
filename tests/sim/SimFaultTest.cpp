// Each fault mode of the simulated radio, chosen on its command line, does
// what it says at the place it names and nowhere before.
#include <gtest/gtest.h>

#include <functional>

#include "sim/FlashImage.h"
#include "sim/RadioSession.h"

namespace simtest {
namespace {

constexpr int kQuietMs = 150;

// One step of a target run: what the updater sends (built when the step is
// reached, so frames are scrambled in order) and what a sound radio answers.
struct Step {
  const char* name;
  std::function<Bytes(UpdaterSide&)> request;
  Bytes answer;
};

Step send(const char* name, Bytes request, Bytes answer) {
  return {name, [request](UpdaterSide&) { return request; }, std::move(answer)};
}

Step frame(const char* name, uint8_t command, Bytes body, Bytes answer) {
  return {name, [command, body](UpdaterSide& u) { return u.scrambled(UpdaterSide::frame(command, body)); },
          std::move(answer)};
}

// The hand-shake of a target run up to its model code.
std::vector<Step> handshake(const TargetInfo& t) {
  return {
      send("select", {t.selection}, {kAccepted}),
      send("access", bytesOf(t.accessCode), {0x55}),
      send("zero", {0x00}, {0x00}),
      send("link", {UpdaterSide::kLinkByte}, {static_cast<uint8_t>(UpdaterSide::kLinkByte ^ 0xFF)}),
      {"model", [&t](UpdaterSide& u) { return u.modelCode(t); }, {kAccepted}},
  };
}

// A SUB CPU run on a blank radio, step by step.
std::vector<Step> subRun() {
  const Bytes loader = FlashImage::pattern(64, 3);
  const Bytes blank(256, 0xFF);
  const uint16_t blankSum = FlashImage(0x0, 0x17FFF).sum16(0x0, 0x17FFF);
  std::vector<Step> steps = handshake(kSub);
  steps.insert(steps.end(), {
      send("verstring", bytesOf(kSub.versionString), {kAccepted}),
      send("length", {0x00, 64}, {0x00, 64}),
      {"loader", [loader](UpdaterSide& u) { return u.scrambled(loader); }, {kAccepted}},
      frame("frame 1", kCompare, UpdaterSide::dataBody(0x0, blank), {kOk}),
      frame("frame 2", kCompare, UpdaterSide::dataBody(0x100, blank), {kOk}),
      frame("frame 3", kCompare, UpdaterSide::dataBody(0x200, blank), {kOk}),
      frame("checksum", kChecksum, UpdaterSide::sumBody(blankSum), {kOk}),
  });
  return steps;
}

// An IF DSP run up to its readiness.
std::vector<Step> ifRun() {
  std::vector<Step> steps = handshake(kIfDsp);
  steps.push_back(send("verstring", bytesOf(kIfDsp.versionString), {kAccepted, kAccepted}));
  return steps;
}

struct RunCase {
  std::vector<std::string> options;
  std::vector<Step> (*run)();
  const char* at;  // the step where the fault shows; nullptr: none does
  Bytes answer;    // what comes there instead
};

TEST(SimFaults, EachFaultHitsItsStepOfATargetRun) {
  const RunCase cases[] = {
      {{}, subRun, nullptr, {}},
      {{}, ifRun, nullptr, {}},
      {{"--silent", "select"}, subRun, "select", {}},
      {{"--silent", "access"}, subRun, "access", {}},
      {{"--silent", "zero"}, subRun, "zero", {}},
      {{"--silent", "link"}, subRun, "link", {}},
      {{"--silent", "model"}, subRun, "model", {}},
      {{"--silent", "verstring"}, subRun, "verstring", {}},
      {{"--silent", "length"}, subRun, "length", {}},
      {{"--silent", "loader"}, subRun, "loader", {}},
      {{"--silent", "checksum"}, subRun, "checksum", {}},
      {{"--silent", "ready"}, ifRun, "verstring", {kAccepted}},
      {{"--refuse", "access"}, subRun, "access", {kNo}},
      {{"--refuse", "model"}, subRun, "model", {kNo}},
      {{"--refuse", "verstring"}, subRun, "verstring", {kNo}},
      {{"--nak-frame", "sub:2"}, subRun, "frame 2", {kNo}},
      {{"--silent-frame", "3:2"}, subRun, "frame 2", {}},
      {{"--nak-frame", "main:2"}, subRun, nullptr, {}},
      {{"--wrong-checksum"}, subRun, "checksum", {kNo}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    RadioSession radio;
    ASSERT_TRUE(radio.start(c.options));
    UpdaterSide& updater = radio.updater;
    for (const Step& step : c.run()) {
      const bool faulty = c.at && std::string(step.name) == c.at;
      // Only where the fault shows is silence awaited; elsewhere the next
      // echo would show any extra byte.
      EXPECT_TRUE(updater.ask(step.request(updater), faulty ? c.answer : step.answer, faulty ? kQuietMs : 0))
          << step.name;
      if (faulty) break;
    }
  }
}

// Without any fault the radio still refuses what does not fit the processor
// selected, and takes the right thing afterwards where it may come again.
TEST(SimHandshake, RefusesWhatDoesNotFitTheProcessor) {
  struct Case {
    const char* what;
    const TargetInfo& target;
    size_t stepsBefore;  // hand-shake steps done first
    Bytes request;
    Bytes answer;
    Bytes retry;  // sent next, answered 0x55; empty for none
  };
  const Case cases[] = {
      {"another processor's code", kSub, 1, bytesOf("RXQV7140M"), {kNo}, bytesOf(kSub.accessCode)},
      {"a stray byte before the code", kSub, 1, bytesOf("xRXQV7140"), {kNo}, bytesOf(kSub.accessCode)},
      {"model 99 without a model text", kController, 4, {99}, {kNo}, {}},
      {"an unknown model code", kMain, 4, {31}, {kNo}, {}},
      {"a version for a DSP", kDvDsp, 5, bytesOf("1.00-000"), {kNo}, {}},
      {"a control byte in a version", kSub, 5, bytesOf("1.0\x01-E00"), {kNo}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadioSession radio;
    ASSERT_TRUE(radio.start());
    const std::vector<Step> steps = handshake(c.target);
    for (size_t i = 0; i < c.stepsBefore && i < steps.size(); ++i)
      ASSERT_TRUE(radio.updater.ask(steps[i].request(radio.updater), steps[i].answer)) << steps[i].name;
    EXPECT_TRUE(radio.updater.ask(c.request, c.answer, kQuietMs));
    if (!c.retry.empty()) {
      EXPECT_TRUE(radio.updater.ask(c.retry, {0x55}));
    }
  }
}

// The echo faults and the version request faults, seen on the first bytes.
TEST(SimFaults, EchoAndVersionFaultsShowOnTheFirstRequests) {
  struct Case {
    std::vector<std::string> options;
    std::vector<size_t> blockAfter;  // per 0x05 sent: bytes before the block, or none
    std::vector<Bytes> echo;         // per 0x05 sent: what stands before the block
    size_t extra;
  };
  const Case cases[] = {
      {{"--no-echo"}, {}, {{}, {}}, 0},
      {{"--wrong-echo", "2"}, {}, {{0x05}, {0xFA}}, 0},
      {{"--version-extra", "4"}, {}, {{0x05}, {0x05}}, 4},
  };
  const std::string blank = kBlankVersions;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    RadioSession radio;
    ASSERT_TRUE(radio.start(c.options));
    UpdaterLine& line = radio.line;
    for (const Bytes& echo : c.echo) {
      ASSERT_TRUE(line.send({0x05}));
      Bytes expected = echo;
      expected.insert(expected.end(), blank.begin(), blank.end());
      expected.insert(expected.end(), c.extra, ' ');
      EXPECT_EQ(line.receive(expected.size()), expected);
      EXPECT_TRUE(line.quietFor(kQuietMs).empty());
    }
  }
}

TEST(SimFaults, SilentVersionRequestsAnswerOnlyAfterTheirCount) {
  RadioSession radio;
  ASSERT_TRUE(radio.start({"--silent", "version:2"}));
  UpdaterSide& updater = radio.updater;
  EXPECT_TRUE(updater.ask({0x05}, {}, kQuietMs));
  EXPECT_TRUE(updater.ask({0x05}, {}, kQuietMs));
  std::string block;
  EXPECT_TRUE(updater.versionBlock(block));
}

// Vanishing at a frame: the port goes at once; it comes back after the
// restart time unless told never to.
TEST(SimFaults, VanishAtAFrameAndComeBackOrNot) {
  for (const bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "comes back" : "never comes back");
    RadioSession radio;
    std::vector<std::string> options = {"--vanish-at", "sub:2", "--restart-ms", "200"};
    if (!comesBack) options.push_back("--no-return");
    ASSERT_TRUE(radio.start(options));
    auto& [sim, line, updater] = radio;
    const std::vector<Step> run = subRun();
    for (const Step& step : run) {
      if (std::string(step.name) == "frame 2") {
        ASSERT_TRUE(line.send(step.request(updater)));
        break;
      }
      ASSERT_TRUE(updater.ask(step.request(updater), step.answer)) << step.name;
    }
    EXPECT_TRUE(line.hungUp(2000));
    EXPECT_EQ(sim.nextLine(2000), "gone COM3");
    EXPECT_FALSE(fileExists(sim.comPath()));
    const std::optional<std::string> back = sim.nextLine(1500);
    EXPECT_EQ(back.has_value(), comesBack);
    EXPECT_EQ(fileExists(sim.comPath()), comesBack);
    EXPECT_EQ(fileExists(sim.comPath() + ".name"), comesBack);
  }
}

// After a restart that takes the port, --no-return keeps it away.
TEST(SimFaults, NoReturnAfterARestart) {
  RadioSession radio;
  ASSERT_TRUE(radio.start({"--no-return", "--restart-ms", "100"}));
  auto& [sim, line, updater] = radio;
  ASSERT_TRUE(updater.handshake(kDvDsp));
  ASSERT_TRUE(updater.ask(updater.scrambled(UpdaterSide::frame(kEnd, {0x01})), {}));
  line.close();
  EXPECT_EQ(sim.nextLine(2000), "gone COM3");
  EXPECT_FALSE(sim.nextLine(800).has_value());
  EXPECT_FALSE(fileExists(sim.comPath()));
}

TEST(SimFaults, SecondRadioIsPublishedUnderTheSameName) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--second-radio", "9", "--name", "ZR-5310 Boot A"}));
  EXPECT_TRUE(fileExists(sim.comPath(9)));
  EXPECT_EQ(readFile(sim.comPath(9) + ".name"), bytesOf("ZR-5310 Boot A\n"));
  EXPECT_EQ(readFile(sim.comPath() + ".name"), bytesOf("ZR-5310 Boot A\n"));
  ASSERT_EQ(sim.stop(), 0);
  EXPECT_FALSE(fileExists(sim.comPath(9)));
  EXPECT_FALSE(fileExists(sim.comPath(9) + ".name"));
}

TEST(SimOptions, BadOptionsEndWithStatusTwo) {
  const std::vector<std::string> cases[] = {
      {"--port", "0", "--port-dir", "/tmp"},
      {"--port", "257", "--port-dir", "/tmp"},
      {"--silent", "nothing", "--port-dir", "/tmp"},
      {"--refuse", "zero", "--port-dir", "/tmp"},
      {"--nak-frame", "main", "--port-dir", "/tmp"},
      {"--nak-frame", "radio:3", "--port-dir", "/tmp"},
      {"--load", "main=", "--port-dir", "/tmp"},
      {"--pace=1", "--port-dir", "/tmp"},
      {"--port-dir", "/nonexistent/zr5310", "--port", "5"},
      {"--load", "sub=/nonexistent/file", "--port-dir", "/tmp", "--port", "250"},
      {"extra"},
  };
  for (const auto& args : cases) EXPECT_EQ(SimProcess::runOnce(args), 2) << ::testing::PrintToString(args);
  EXPECT_EQ(SimProcess::runOnce({"--help"}), 0);
}

}  // namespace
}  // namespace simtest
