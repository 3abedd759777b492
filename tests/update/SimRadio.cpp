#include "update/SimRadio.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include "sequencer/TargetTable.h"
#include "update/FirmwareSet.h"

namespace {

// Short, so that tests do not wait for a restarting radio.
constexpr const char* kRestartMs = "200";
constexpr int kAppearMs = 10000;
constexpr int kStopMs = 10000;
// The radio's exit status when it saw bytes no radio should see.
constexpr int kStrayBytesStatus = 3;

// --log for the next start when traces are wanted.
QStringList TraceOption() {
  static int starts = 0;
  const QString dir = qEnvironmentVariable("ZR5310_SIM_LOG_DIR");
  if (dir.isEmpty()) return {};
  return {"--log", QString("%1/radio-%2.log").arg(dir).arg(++starts)};
}

}  // namespace

SimRadio::SimRadio(QString portDir, int port) : portDir_(std::move(portDir)), port_(port) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
}

// A run the test did not stop itself is still held to the radio's rule.
SimRadio::~SimRadio() {
  if (process_.state() == QProcess::NotRunning) return;
  stop();
  EXPECT_NE(process_.exitCode(), kStrayBytesStatus) << "the simulated radio saw bytes no radio should see";
}

bool SimRadio::start(const QStringList& options) {
  QStringList args{"--port",    QString::number(port_),
                   "--port-dir", portDir_,
                   "--dump",    DumpDir(),
                   "--summary", work_.filePath("summary.json")};
  if (!options.contains("--restart-ms")) args << "--restart-ms" << kRestartMs;
  args << TraceOption() << options;
  summary_ = {};
  QDir().mkpath(DumpDir());
  process_.start(ZR5310_SIM_PATH, args);
  if (!process_.waitForStarted()) return false;
  QDeadlineTimer deadline(kAppearMs);
  while (!IsPublished() && !deadline.hasExpired()) {
    if (process_.state() == QProcess::NotRunning) return false;
    QThread::msleep(2);
  }
  return IsPublished();
}

bool SimRadio::stop() {
  process_.terminate();
  if (!process_.waitForFinished(kStopMs)) {
    process_.kill();
    process_.waitForFinished();
    return false;
  }
  QFile file(work_.filePath("summary.json"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  summary_ = QJsonDocument::fromJson(file.readAll()).object();
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

// The link goes last when the radio appears and first when it vanishes, and
// it dangles while the device is gone.
bool SimRadio::IsPublished() const { return QFileInfo::exists(LinkPath()); }

QString SimRadio::LinkPath() const { return portDir_ + "/COM" + QString::number(port_); }

QString SimRadio::DumpDir() const { return work_.filePath("flash"); }

QStringList SimRadio::LoadsFromDump() const {
  QStringList options;
  for (const Processor p : kProcessors) {
    options << "--load" << QString("%1=%2/%1.bin").arg(FirmwareSet::SimName(p), DumpDir());
  }
  return options;
}

qint64 SimRadio::Stat(const char* name) const {
  return summary_.value(name).toInteger(-1);
}

qint64 SimRadio::TargetStat(const char* processor, const char* name) const {
  return summary_.value("targets").toObject().value(processor).toObject().value(name).toInteger(-1);
}
