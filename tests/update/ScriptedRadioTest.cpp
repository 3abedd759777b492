#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/PtyPort.h"
#include "update/SeqRunner.h"

using ::testing::ElementsAre;

namespace {

using Bytes = std::vector<uint8_t>;

// A radio played byte for byte on a pseudo-terminal, for what the simulated
// one cannot do: stray bytes, and watching the loader arrive burst by burst.
// Each step reads the bytes the updater sends, echoes them and answers.
struct ScriptStep {
  size_t expect;
  std::function<Bytes(const Bytes&)> answer;
};

Bytes Fixed(Bytes answer, const Bytes&) { return answer; }

// A blank radio: every processor reports its placeholder.
Bytes BlankVersionBlock(const Bytes&) {
  const char text[] = "X.XX-EXXX.XX-XXXX.XX-XXX            ";
  return Bytes(text, text + 36);
}

// From the first version request to the link test byte of MAIN CPU; the
// confirmation comes between the two version requests.
std::vector<ScriptStep> HandShake(std::function<Bytes(const Bytes&)> linkAnswer) {
  using std::placeholders::_1;
  return {
      {1, BlankVersionBlock},
      {1, BlankVersionBlock},
      {1, std::bind(Fixed, Bytes{0xAA}, _1)},        // selection byte
      {9, std::bind(Fixed, Bytes{0x55}, _1)},        // access code
      {1, std::bind(Fixed, Bytes{0x31, 0x00}, _1)},  // a stray byte before the zero
      {1, linkAnswer},
  };
}

class ScriptedRadio {
 public:
  explicit ScriptedRadio(PtyPort& pty) : pty_(pty) {}
  ~ScriptedRadio() {
    if (thread_.joinable()) thread_.join();
  }

  void Run(std::vector<ScriptStep> steps, size_t loaderLength) {
    thread_ = std::thread([this, steps = std::move(steps), loaderLength] {
      for (const ScriptStep& step : steps) {
        const Bytes got = pty_.readMaster(step.expect, 3000);
        if (got.size() != step.expect) return Finish(false);
        Bytes out = got;
        const Bytes answer = step.answer(got);
        out.insert(out.end(), answer.begin(), answer.end());
        pty_.writeMaster(out);
      }
      // The loader: what comes before the echo is let out is one burst.
      for (size_t received = 0; received < loaderLength;) {
        const Bytes burst = pty_.readMaster(loaderLength, 60);
        if (burst.empty()) return Finish(false);
        bursts_.push_back(burst.size());
        received += burst.size();
        pty_.writeMaster(burst);
      }
      Finish(true);
    });
  }
  bool Done() const { return done_; }
  bool Join() {
    thread_.join();
    return ok_;
  }
  const std::vector<size_t>& Bursts() const { return bursts_; }

 private:
  void Finish(bool ok) {
    ok_ = ok;
    done_ = true;
  }

  PtyPort& pty_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  bool ok_ = false;
  std::vector<size_t> bursts_;
};

class ScriptedRadioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runner_.SettleIdle()); }

  // Asks for the versions, confirms, and steps until the script has ended.
  void RunUpdate() {
    ASSERT_THAT(runner_.Run(false), ElementsAre(Event::ConfirmUpdate));
    runner_.sequencer().start();
    QDeadlineTimer deadline(10000);
    while (!radio_.Done() && !deadline.hasExpired()) runner_.Tick();
  }

  PtyPort pty_{7};
  SeqRunner runner_{QString::fromStdString(pty_.directory()), pty_.port()};
  ScriptedRadio radio_{pty_};
};

Bytes Complement(const Bytes& got) { return {static_cast<uint8_t>(got[0] ^ 0xFF)}; }

TEST_F(ScriptedRadioTest, LoaderGoesOutInBurstsOf255AfterAStrayByteWasIgnored) {
  using std::placeholders::_1;
  constexpr size_t kMainLoader = 880;
  std::vector<ScriptStep> steps = HandShake(Complement);
  steps.push_back({1, std::bind(Fixed, Bytes{0xAA}, _1)});  // model code
  steps.push_back({8, std::bind(Fixed, Bytes{0xAA}, _1)});  // version string
  steps.push_back({2, [](const Bytes& length) { return length; }});
  radio_.Run(steps, kMainLoader);
  RunUpdate();
  ASSERT_TRUE(radio_.Join()) << "the updater stopped following the script";
  EXPECT_THAT(radio_.Bursts(), ElementsAre(255, 255, 255, 115));
  EXPECT_EQ(runner_.sequencer().state(), SequencerState::AwaitLoaderRunning);
}

TEST_F(ScriptedRadioTest, StrayByteInsteadOfTheLinkComplementFails) {
  using std::placeholders::_1;
  radio_.Run(HandShake(std::bind(Fixed, Bytes{0x31}, _1)), 0);
  RunUpdate();
  ASSERT_TRUE(radio_.Join());
  QDeadlineTimer deadline(1000);
  while (!isFailureEvent(runner_.EventLog().back().event) && !deadline.hasExpired()) {
    runner_.Tick();
  }
  EXPECT_EQ(runner_.EventLog().back().event, Event::LinkTestFailed);
  EXPECT_EQ(runner_.EventLog().back().state, SequencerState::Standby);
}

}  // namespace
