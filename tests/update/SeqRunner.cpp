#include "update/SeqRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <optional>

#include "platform/RegularFile.h"

namespace {

constexpr int kReturnMs = 20000;  // a restarting radio comes back within this

std::optional<uint32_t> LinkSeed() {
  bool ok = false;
  const uint32_t seed = qEnvironmentVariable("ZR5310_LINK_SEED").toUInt(&ok, 0);
  return ok ? std::optional<uint32_t>(seed) : std::nullopt;
}

}  // namespace

void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "update_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

SeqRunner::SeqRunner(QString portDir, int port)
    : link_(portDir + "/COM" + QString::number(port)),
      port_(port),
      seq_({}, {RecordFile(portDir), {}}, LinkSeed()) {
  EnsureQtApp();
  qputenv("ZR5310_PORT_DIR", portDir.toLocal8Bit());
}

std::filesystem::path SeqRunner::RecordFile(const QString& portDir) {
  return std::filesystem::path(portDir.toStdString()) / "state" / "unfinished-processors";
}

Event SeqRunner::Tick() {
  QCoreApplication::processEvents();
  const SequencerState before = seq_.state();
  const Event event = seq_.step();
  if (event != Event::None) seq_.clearEvent();
  Record(event);
  if (onTick) onTick(before, seq_.state());
  QThread::msleep(1);
  return event;
}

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
  while (!seq_.isIdle() || seq_.state() == SequencerState::Standby) {
    if (deadline.hasExpired()) return false;
    Tick();
  }
  return true;
}

bool SeqRunner::WaitForRadio(int timeoutMs) {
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
    events.push_back(event);
    const bool question = event == Event::ConfirmUpdate || event == Event::ConfirmDowngrade;
    if (question && confirm) seq_.start();
    if (event == Event::ReconnectNeeded) {
      if (!WaitForRadio(kReturnMs)) break;
      seq_.setPort(port_);
      seq_.start();
    }
  }
  return events;
}
