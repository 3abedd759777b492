#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "sequencer/UpdateSequencer.h"
#include "serial/SerialPort.h"
#include "serial/WireObserver.h"
#include "support/ManualClock.h"

// Drives UpdateSequencer as the main window's tick does, every event
// cleared after it was taken. On the serial port: with the pause the
// sequencer asks for after each step, the event loop run in between (the
// port's write task lives on it). On a channel of the test's own: each tick
// moves the test's clock by 1 ms instead of waiting for it.
class SeqRunner {
 public:
  // The serial port, on the port directory. The record of unfinished
  // processors lives in the port directory, so that every runner on one
  // directory shares it, as runs of the program do. A number in
  // ZR5310_LINK_SEED fixes the link test bytes, so that a run puts the same
  // bytes on the line before and after a change; with
  // ZR5310_WIRE_DUMP=PREFIX the bytes sent and read are appended to
  // PREFIX.sent and PREFIX.received, to compare.
  SeqRunner(QString portDir, int port);
  // A channel of the test's own on its clock; both must outlive the runner.
  // The record of unfinished processors is the file given.
  SeqRunner(ByteChannel& channel, ManualClock& clock, const std::filesystem::path& record,
            uint32_t linkSeed = 1);

  static std::filesystem::path RecordFile(const QString& portDir);

  UpdateSequencer& sequencer() { return seq_; }

  // One tick; returns the event it raised.
  Event Tick();
  // Ticks until the sequencer is idle; false on time-out.
  bool SettleIdle(int timeoutMs = 2000);

  // Starts an update and acts on its events as the window would: a
  // question (Event::ConfirmUpdate, Event::ConfirmDowngrade) is answered yes
  // when confirm is set, Event::ReconnectNeeded waits for the radio to come
  // back and starts again. Ends when the sequencer is idle; returns every
  // event raised.
  std::vector<Event> Run(bool confirm, int timeoutMs = 120000);

  // Every event with the state and target right after the step that raised it.
  struct EventRecord {
    Event event;
    SequencerState state;
    Processor target;
  };
  const std::vector<EventRecord>& EventLog() const { return eventLog_; }

  // The progress of every tick of each target run, from its writing event
  // to the next writing event, a failure or the end of the update.
  const std::vector<std::vector<int>>& ProgressRuns() const { return progressRuns_; }

  // Called after every tick with the state before and after it.
  std::function<void(SequencerState before, SequencerState after)> onTick;

 private:
  bool WaitForRadio(int timeoutMs);
  void Record(Event event);

  QString link_;
  int port_ = 1;
  // Outlives the sequencer that tells it.
  std::unique_ptr<WireObserver> wireDump_;
  std::unique_ptr<SerialPort> serialPort_;
  ManualClock* clock_ = nullptr;
  UpdateSequencer seq_;
  std::vector<EventRecord> eventLog_;
  std::vector<std::vector<int>> progressRuns_;
  bool inRun_ = false;
};

// The application object the serial port's timer task needs.
void EnsureQtApp();
