#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated radio (zr5310-sim) as a child process, published in a port
// directory under one port number. Each instance dumps its flash and writes
// its summary into a folder of its own when it is stopped.
class SimRadio {
 public:
  SimRadio(QString portDir, int port);
  ~SimRadio();
  SimRadio(const SimRadio&) = delete;
  SimRadio& operator=(const SimRadio&) = delete;

  // Starts the radio with extra options (a short restart unless they name
  // one); true once its port is published. With ZR5310_SIM_LOG_DIR set, each
  // start writes the radio's trace there as radio-<n>.log, n counting the
  // starts of this program.
  bool start(const QStringList& options = {});
  // Ends it cleanly (flash dumped, summary written); true when it did and
  // the radio saw no byte on a terminal that was not raw at 38400 baud and
  // none it did not expect (see zr5310-sim --allow-stray).
  bool stop();

  bool IsPublished() const;
  QString LinkPath() const;
  // Where Stop left <processor>.bin and manifest.txt.
  QString DumpDir() const;
  // --load options that start another radio with the flash Stop left.
  QStringList LoadsFromDump() const;

  // Counters of the summary of the last Stop; -1 when absent.
  qint64 Stat(const char* name) const;
  qint64 TargetStat(const char* processor, const char* name) const;

 private:
  QString portDir_;
  int port_;
  QTemporaryDir work_;
  QProcess process_;
  QJsonObject summary_;
};
