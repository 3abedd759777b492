// The update sequencer against a radio whose every answer byte and its
// timing come from the input (SequencerInput.h), from the version request
// through a whole target run (UpdateRun.h), on a clock of its own. Beyond
// "no crash":
// - nothing goes out at a speed other than the boot loader's;
// - after a hand-shake step was refused or went unanswered, no byte that
//   can change the flash goes out, and the flash phase is entered only from
//   the last hand-shake step;
// - a processor counts as finished (the run moves past it, or ends
//   finished) only when the last version block parsed and reports it equal
//   to the carried firmware, and it was not cut short.
#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "SequencerInput.h"
#include "UpdateRun.h"
#include "sequencer/TargetTable.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/UpdateSequencer.h"
#include "support/ManualClock.h"
#include "support/ScriptedRadio.h"
#include "support/TemporaryFolder.h"

namespace {

using S = SequencerState;

bool handshakeState(S s) { return s >= S::PrepareSelection && s <= S::AwaitVersionAccepted; }
// From here on a byte sent may change the flash: the loader, then frames.
bool flashState(S s) { return s >= S::SendLoaderLength && s <= S::SendEndFrame; }

const std::filesystem::path& recordFile() {
  static const TemporaryFolder folder("zr5310-fuzz-sequencer");
  static const std::filesystem::path file = folder.path() / "unfinished";
  return file;
}

// Answers every send as the input says, and checks what goes out.
class FuzzedRadio : public WireObserver {
 public:
  FuzzedRadio(ScriptedRadio& line, FuzzedDataProvider& input, const UpdateSequencer& seq)
      : line_(line), input_(input), seq_(seq) {}

  // A hand-shake step was refused or not answered: the run is over.
  void handshakeRefused() { refused_ = true; }

  void bytesSent(std::span<const uint8_t> bytes) override {
    fuzzCheck(line_.baudRate() == ScriptedRadio::kLinkBaud, "bytes go out at the boot loader's speed");
    fuzzCheck(!(refused_ && flashState(seq_.state())), "no flash byte after a refused hand-shake step");
    const uint8_t mode = input_.ConsumeIntegral<uint8_t>();
    const uint32_t delay = sequencer_input::delayMs(input_.ConsumeIntegral<uint8_t>());
    const uint8_t length = input_.ConsumeIntegral<uint8_t>();
    std::vector<uint8_t> echo(bytes.begin(), bytes.end());
    if ((mode & sequencer_input::kChangeEcho) != 0) echo.front() ^= 0xFF;
    if ((mode & sequencer_input::kDropEcho) == 0) line_.deliver(echo, delay);
    line_.deliver(input_.ConsumeBytes<uint8_t>(length), delay);
  }
  void bytesReceived(std::span<const uint8_t>) override {}

 private:
  ScriptedRadio& line_;
  FuzzedDataProvider& input_;
  const UpdateSequencer& seq_;
  bool refused_ = false;
};

// Every processor before `upTo` (all of them for None) is reported equal
// in a block that parses, and none was cut short.
bool finishedBefore(const UpdateSequencer& seq, Processor upTo) {
  for (const Processor p : kProcessors) {
    if (p == upTo) return true;
    uint8_t region = 0;
    bool malformed = false;
    const int32_t result = compareTarget(seq.versionBlock(), p, region, malformed);
    if (malformed || region != 0 || result != 0 || seq.unfinished().contains(p)) return false;
  }
  return true;
}

void checkStep(const UpdateSequencer& seq, S before, S after, Event event, FuzzedRadio& radio) {
  if (flashState(after) && !flashState(before)) {
    fuzzCheck(before == S::AwaitVersionAccepted, "the flash phase follows the whole hand-shake");
  }
  if (after == S::LoadImages && before != S::LoadImages) {
    fuzzCheck(finishedBefore(seq, seq.target()), "only processors that parse as equal are passed over");
  }
  if (event == Event::Finished && seq.target() != Processor::Refused) {
    fuzzCheck(finishedBefore(seq, Processor::None), "a finished update parses as equal throughout");
  }
  if (isFailureEvent(event) && handshakeState(before)) radio.handshakeRefused();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::error_code ignored;
  std::filesystem::remove(recordFile(), ignored);
  ManualClock clock;
  ScriptedRadio line(clock);
  UpdateSequencer seq(line, clock, nullptr, {recordFile(), {}}, update_run::kLinkSeed);
  FuzzedRadio radio(line, input, seq);
  seq.setWireObserver(&radio);
  update_run::run(seq, clock, [&](S before, Event event) { checkStep(seq, before, seq.state(), event, radio); });
  seq.setWireObserver(nullptr);
  return 0;
}
