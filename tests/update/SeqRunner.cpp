#include "update/SeqRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <optional>

namespace {

constexpr int kReturnMs = 20000;  // a restarting radio comes back within this

std::optional<uint32_t> LinkSeed() {
  bool ok = false;
  const uint32_t seed = qEnvironmentVariable("ZR5310_LINK_SEED").toUInt(&ok, 0);
  return ok ? std::optional<uint32_t>(seed) : std::nullopt;
}

bool IsWritingEvent(int e) {
  return e >= UpdateSequencer::kEvWritingTarget && e < UpdateSequencer::kEvWritingTarget + kLastTarget;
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
      seq_({}, RecordFile(portDir), LinkSeed()) {
  EnsureQtApp();
  qputenv("ZR5310_PORT_DIR", portDir.toLocal8Bit());
}

std::filesystem::path SeqRunner::RecordFile(const QString& portDir) {
  return std::filesystem::path(portDir.toStdString()) / "state" / "unfinished-processors";
}

int SeqRunner::Tick() {
  QCoreApplication::processEvents();
  const int before = seq_.getState();
  const int event = seq_.step();
  if (event != 0) seq_.clearEvent();
  Record(event);
  if (onTick) onTick(before, seq_.getState());
  QThread::msleep(1);
  return event;
}

void SeqRunner::Record(int event) {
  if (event != 0) eventLog_.push_back({event, seq_.getState(), seq_.getTarget()});
  if (IsWritingEvent(event)) {
    progressRuns_.emplace_back();
    inRun_ = true;
  }
  if (inRun_) progressRuns_.back().push_back(seq_.getProgress());
  if (event != 0 && event < UpdateSequencer::kEvWritingTarget) inRun_ = false;
  if (event == UpdateSequencer::kEvFinished) inRun_ = false;
}

int SeqRunner::NextEvent(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (const int event = Tick()) return event;
  }
  return 0;
}

bool SeqRunner::SettleIdle(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!seq_.isIdle() || seq_.getState() == UpdateSequencer::kStandby) {
    if (deadline.hasExpired()) return false;
    Tick();
  }
  return true;
}

bool SeqRunner::WaitForRadio(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!QFileInfo::exists(link_)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

std::vector<int> SeqRunner::Run(bool confirm, int timeoutMs) {
  std::vector<int> events;
  seq_.setPort(port_);
  seq_.start();
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    const int event = Tick();
    if (event == 0) {
      if (seq_.isIdle()) break;
      continue;
    }
    events.push_back(event);
    const bool question =
        event == UpdateSequencer::kEvConfirmUpdate || event == UpdateSequencer::kEvConfirmDowngrade;
    if (question && confirm) seq_.start();
    if (event == UpdateSequencer::kEvReconnectNeeded) {
      if (!WaitForRadio(kReturnMs)) break;
      seq_.setPort(port_);
      seq_.start();
    }
  }
  return events;
}
