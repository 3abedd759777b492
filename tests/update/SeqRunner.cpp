/*
 * Drives an UpdateSequencer for tests, either on the serial port with the system clock or on a
 * test's own channel with a ManualClock, and a null clock_ is what selects the serial-port path.
 * Every loop here funnels through Tick: it steps the sequencer, clears a raised event, logs it and
 * its progress, calls onTick, then advances the clock or pauses. SettleIdle and Run repeat Tick
 * under a wall-clock QDeadlineTimer, even in manual mode. Run also answers questions and
 * reconnects by calling start again.
 */
#include "update/SeqRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>
#include <optional>
#include <span>

#include "platform/RegularFile.h"

namespace {

constexpr int kReturnMs = 20000;  // a restarting radio comes back within this

// Base 0 accepts decimal, 0x-prefixed hex or 0-prefixed octal, so "0x10" and "16" both give 16. An
// unset or non-numeric value gives no seed.
std::optional<uint32_t> LinkSeed() {
  bool ok = false;
  const uint32_t seed = qEnvironmentVariable("ZR5310_LINK_SEED").toUInt(&ok, 0);
  return ok ? std::optional<uint32_t>(seed) : std::nullopt;
}

// With ZR5310_WIRE_DUMP=PREFIX, every byte the sequencer sends is appended
// to PREFIX.sent and every byte it reads to PREFIX.received, as they are:
// two runs whose wire traffic is the same give the same files, however
// their reads were cut.
class WireDump : public WireObserver {
 public:
  explicit WireDump(const QString& prefix) : sent_(prefix + ".sent"), received_(prefix + ".received") {
    sent_.open(QIODevice::Append);
    received_.open(QIODevice::Append);
  }
  void bytesSent(std::span<const uint8_t> bytes) override { keep(sent_, bytes); }
  void bytesReceived(std::span<const uint8_t> bytes) override { keep(received_, bytes); }

 private:
  // Flushing after each write keeps the files complete up to the last byte even if the process
  // dies before the QFile objects are closed.
  static void keep(QFile& file, std::span<const uint8_t> bytes) {
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.flush();
  }
  QFile sent_;
  QFile received_;
};

// An empty or unset variable yields no observer, so the constructor attaches nothing to the
// sequencer.
std::unique_ptr<WireObserver> WireDumpFromEnvironment() {
  const QString prefix = qEnvironmentVariable("ZR5310_WIRE_DUMP");
  if (prefix.isEmpty()) return nullptr;
  return std::make_unique<WireDump>(prefix);
}

}  // namespace

// The statics make the application object once, on the first call. argc and argv outlive it
// because QCoreApplication keeps references to them.
void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "update_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// serialPort_ is declared before seq_, so the port exists when seq_ binds to it and is destroyed
// after it.
SeqRunner::SeqRunner(QString portDir, int port)
    : link_(portDir + "/COM" + QString::number(port)),
      port_(port),
      wireDump_(WireDumpFromEnvironment()),
      serialPort_(std::make_unique<SerialPort>()),
      seq_(*serialPort_, TickClock::system(), {}, {RecordFile(portDir), {}}, LinkSeed()) {
  EnsureQtApp();
  if (wireDump_) seq_.setWireObserver(wireDump_.get());
  qputenv("ZR5310_PORT_DIR", portDir.toLocal8Bit());
}

// Setting clock_ selects manual mode. No serial port or wire dump is made, and Tick never runs the
// Qt event loop.
SeqRunner::SeqRunner(ByteChannel& channel, ManualClock& clock, const std::filesystem::path& record,
                     uint32_t linkSeed)
    : clock_(&clock), seq_(channel, clock, {}, {record, {}}, linkSeed) {}

std::filesystem::path SeqRunner::RecordFile(const QString& portDir) {
  return std::filesystem::path(portDir.toStdString()) / "state" / "unfinished-processors";
}

Event SeqRunner::Tick() {
  if (!clock_) QCoreApplication::processEvents();
  // Taken before the step, so onTick sees the transition that step made.
  const SequencerState before = seq_.state();
  const Event event = seq_.step();
  if (event != Event::None) seq_.clearEvent();
  // Called before onTick and before the clock moves, so the log holds the state right after the
  // step.
  Record(event);
  if (onTick) onTick(before, seq_.state());
  if (clock_) {
    // In manual mode one tick is 1 ms of the test's clock, so a 50 ms time-out inside the
    // sequencer takes 50 ticks.
    ++clock_->now;
  } else {
    seq_.inputWait().pause(seq_.pauseAfterStep());
  }
  return event;
}

// A writing event opens a new run whose first value is that tick's progress. A failure or Finished
// appends its own tick's progress and then closes the run.
void SeqRunner::Record(Event event) {
  if (event != Event::None) eventLog_.push_back({event, seq_.state(), seq_.target()});
  if (isWritingEvent(event)) {
    progressRuns_.emplace_back();
    inRun_ = true;
  }
  if (inRun_) progressRuns_.back().push_back(seq_.progress());
  if (isFailureEvent(event) || event == Event::Finished) inRun_ = false;
}

bool SeqRunner::SettleIdle(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // Idle alone is not enough: a sequencer still in Standby is stepped until it leaves it.
  while (!seq_.isIdle() || seq_.state() == SequencerState::Standby) {
    if (deadline.hasExpired()) return false;
    Tick();
  }
  return true;
}

bool SeqRunner::WaitForRadio(int timeoutMs) {
  if (clock_) return true;  // a channel of the test's own is always there
  QDeadlineTimer deadline(timeoutMs);
  // Asked of the entry itself: on Windows a name like COM3 would be the port.
  while (!platform::entryExists(link_.toStdString())) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

std::vector<Event> SeqRunner::Run(bool confirm, int timeoutMs) {
  std::vector<Event> events;
  seq_.setPort(port_);
  seq_.start();
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    const Event event = Tick();
    if (event == Event::None) {
      if (seq_.isIdle()) break;
      continue;
    }
    // With confirm false a question is only logged. The loop then runs until the sequencer reports
    // idle or the deadline passes.
    events.push_back(event);
    const bool question = event == Event::ConfirmUpdate || event == Event::ConfirmDowngrade;
    if (question && confirm) seq_.start();
    if (event == Event::ReconnectNeeded) {
      // If the radio does not return within kReturnMs, Run ends and returns the events gathered so
      // far.
      if (!WaitForRadio(kReturnMs)) break;
      seq_.setPort(port_);
      seq_.start();
    }
  }
  return events;
}
