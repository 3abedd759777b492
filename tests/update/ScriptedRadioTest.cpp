#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstddef>
#include <functional>
#include <vector>

#include "support/ManualClock.h"
#include "support/ScriptedRadio.h"
#include "update/SeqRunner.h"

using ::testing::ElementsAre;

namespace {

using Bytes = std::vector<uint8_t>;
using Answer = std::function<Bytes(const Bytes&)>;

// A radio played byte for byte, for what the simulated one cannot do: stray
// bytes, and watching the loader arrive burst by burst. Each step takes the
// bytes the updater sends, echoes them and answers.
struct ScriptStep {
  size_t expect;
  Answer answer;
};

Answer Fixed(Bytes answer) {
  return [answer](const Bytes&) { return answer; };
}

// A blank radio: every processor reports its placeholder.
Bytes BlankVersionBlock(const Bytes&) {
  const char text[] = "X.XX-EXXX.XX-XXXX.XX-XXX            ";
  return Bytes(text, text + 36);
}

Bytes Complement(const Bytes& got) { return {static_cast<uint8_t>(got[0] ^ 0xFF)}; }

// From the first version request to the link test byte of MAIN CPU; the
// confirmation comes between the two version requests.
std::vector<ScriptStep> HandShake(Answer linkAnswer) {
  return {
      {1, BlankVersionBlock},
      {1, BlankVersionBlock},
      {1, Fixed({0xAA})},        // selection byte
      {9, Fixed({0x55})},        // access code
      {1, Fixed({0x31, 0x00})},  // a stray byte before the zero
      {1, linkAnswer},
  };
}

// Plays the steps on the line; once they are done, every byte is echoed
// and nothing else is said. Each burst the updater sends is counted.
class Script : public WireObserver {
 public:
  Script(ScriptedRadio& line, std::vector<ScriptStep> steps) : line_(line), steps_(std::move(steps)) {
    line_.setListener({[this](uint8_t byte, uint32_t) { Heard(byte); }, {}});
  }
  ~Script() override { line_.setListener({}); }

  bool Done() const { return next_ == steps_.size(); }
  const std::vector<size_t>& BurstsAfter() const { return bursts_; }

  void bytesSent(std::span<const uint8_t> bytes) override {
    if (Done()) bursts_.push_back(bytes.size());
  }
  void bytesReceived(std::span<const uint8_t>) override {}

 private:
  void Heard(uint8_t byte) {
    got_.push_back(byte);
    if (Done()) {
      line_.deliver(got_);
      got_.clear();
      return;
    }
    if (got_.size() < steps_[next_].expect) return;
    Bytes out = got_;
    const Bytes answer = steps_[next_].answer(got_);
    out.insert(out.end(), answer.begin(), answer.end());
    line_.deliver(out);
    got_.clear();
    ++next_;
  }

  ScriptedRadio& line_;
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  Bytes got_;
  std::vector<size_t> bursts_;
};

class ScriptedRadioTest : public ::testing::Test {
 protected:
  static constexpr int kMaxTicks = 20000;

  void SetUp() override {
    ASSERT_TRUE(record_.isValid());
    ASSERT_TRUE(runner_.SettleIdle());
  }

  // Asks for the versions, confirms, and steps until the script has ended
  // and the state is left; the ticks taken.
  int RunUpdate(Script& script, SequencerState until) {
    runner_.sequencer().setWireObserver(&script);
    EXPECT_THAT(runner_.Run(false), ElementsAre(Event::ConfirmUpdate));
    runner_.sequencer().start();
    int ticks = 0;
    for (; ticks < kMaxTicks && !(script.Done() && runner_.sequencer().state() == until); ++ticks) {
      runner_.Tick();
    }
    runner_.sequencer().setWireObserver(nullptr);
    return ticks;
  }

  QTemporaryDir record_;
  ManualClock clock_;
  ScriptedRadio line_{clock_};
  SeqRunner runner_{line_, clock_, SeqRunner::RecordFile(record_.path())};
};

TEST_F(ScriptedRadioTest, LoaderGoesOutInBurstsOf255AfterAStrayByteWasIgnored) {
  std::vector<ScriptStep> steps = HandShake(Complement);
  steps.push_back({1, Fixed({0xAA})});  // model code
  steps.push_back({8, Fixed({0xAA})});  // version string
  steps.push_back({2, [](const Bytes& length) { return length; }});
  Script script(line_, steps);
  EXPECT_LT(RunUpdate(script, SequencerState::AwaitLoaderRunning), kMaxTicks)
      << "the updater stopped following the script";
  EXPECT_THAT(script.BurstsAfter(), ElementsAre(255, 255, 255, 115));
}

TEST_F(ScriptedRadioTest, StrayByteInsteadOfTheLinkComplementFails) {
  Script script(line_, HandShake(Fixed({0x31})));
  RunUpdate(script, SequencerState::Standby);
  ASSERT_TRUE(script.Done());
  ASSERT_FALSE(runner_.EventLog().empty());
  EXPECT_EQ(runner_.EventLog().back().event, Event::LinkTestFailed);
  EXPECT_EQ(runner_.EventLog().back().state, SequencerState::Standby);
}

}  // namespace
