// Writes a seed for fuzz_sequencer: the update run against the simulated
// radio's boot loader in this process, each of its answers written as
// fuzz_sequencer's radio reads them (SequencerInput.h), echo as sent and no
// delay. Usage: sequencer_seeds FILE [radio options of zr5310-sim...]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <vector>

#include <QStringList>

#include "SequencerInput.h"
#include "UpdateRun.h"
#include "sequencer/UpdateSequencer.h"
#include "support/InProcessRadio.h"
#include "support/ManualClock.h"
#include "support/ScriptedRadio.h"
#include "support/TemporaryFolder.h"

namespace {

// One send of the updater and what the radio answered to it.
struct Exchange {
  std::vector<uint8_t> answer;
};

class Recorder : public WireObserver {
 public:
  void bytesSent(std::span<const uint8_t>) override { exchanges.emplace_back(); }
  void bytesReceived(std::span<const uint8_t>) override {}
  // The boot loader's output for one byte: its echo, then any answer.
  void heard(std::span<const uint8_t> out) {
    if (!exchanges.empty() && out.size() > 1) {
      exchanges.back().answer.insert(exchanges.back().answer.end(), out.begin() + 1, out.end());
    }
  }
  std::vector<Exchange> exchanges;
};

// The answers from the front, the control bytes from the back, last first.
std::vector<uint8_t> encode(const std::vector<Exchange>& exchanges) {
  std::vector<uint8_t> front;
  std::vector<uint8_t> back;
  for (const Exchange& e : exchanges) {
    front.insert(front.end(), e.answer.begin(), e.answer.end());
    back.insert(back.end(), {0, 0, static_cast<uint8_t>(e.answer.size())});
  }
  front.insert(front.end(), back.rbegin(), back.rend());
  return front;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sequencer_seeds FILE [radio options...]\n");
    return 2;
  }
  QStringList options;
  for (int i = 2; i < argc; ++i) options << QString::fromLocal8Bit(argv[i]);
  const TemporaryFolder folder("zr5310-seeds");
  ManualClock clock;
  ScriptedRadio line(clock);
  InProcessRadio radio(line, options);
  if (!radio.ok()) {
    std::fprintf(stderr, "sequencer_seeds: %s\n", radio.error().c_str());
    return 2;
  }
  Recorder recorder;
  radio.setTap([&recorder](uint8_t, std::span<const uint8_t> out) { recorder.heard(out); });
  UpdateSequencer seq(line, clock, nullptr, {folder.path() / "unfinished", {}}, update_run::kLinkSeed);
  seq.setWireObserver(&recorder);
  update_run::run(seq, clock, [](SequencerState, Event event) {
    if (event != Event::None) std::cerr << event << '\n';
  });
  seq.setWireObserver(nullptr);
  const std::vector<uint8_t> bytes = encode(recorder.exchanges);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
