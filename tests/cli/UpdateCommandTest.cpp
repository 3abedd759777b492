#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <string>

#include "update/FirmwareSet.h"
#include "update/SimRadio.h"

namespace {

constexpr int kPort = 7;
constexpr int kRunMs = 180000;

// zr5310-update against the simulated radio of a port directory, with a
// lock folder and a record of unfinished processors of its own.
class UpdateCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(portDir_.isValid() && home_.isValid());
    ASSERT_TRUE(FirmwareSet::Get().Ok());
  }

  struct Run {
    int exitCode;
    std::string out;
    std::string err;
  };

  void startProgram(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR5310_PORT_DIR", portDir_.path());
    env.insert("XDG_RUNTIME_DIR", home_.path());
    env.insert("XDG_STATE_HOME", home_.path() + "/state");
    process.setProcessEnvironment(env);
    process.start(ZR5310_UPDATE_PATH, arguments);
    ASSERT_TRUE(process.waitForStarted());
  }

  Run run(const QStringList& arguments) {
    QProcess process;
    startProgram(process, arguments);
    EXPECT_TRUE(process.waitForFinished(kRunMs));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  static int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  // The "IN THE RADIO" column of a processor's row of `versions`, without
  // its padding.
  static std::string inRadioColumn(const std::string& table, const std::string& processor) {
    constexpr size_t kColumn = 16, kWidth = 18;
    const size_t row = table.find("\n" + processor + " ");
    if (row == std::string::npos) return "(no row)";
    std::string cell = table.substr(row + 1 + kColumn, kWidth);
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell;
  }

  // The radio is switched on again with the flash the last run left, and a
  // new `update --yes` must complete on it; `again` holds its summary after.
  void expectNextRunCompletes(SimRadio& again) {
    ASSERT_TRUE(radio_.stop());
    ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
    const Run r = run({"update", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(again.stop());
    for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
  }

  const FirmwareSet& firmware() const { return FirmwareSet::Get(); }
  QTemporaryDir portDir_;
  QTemporaryDir home_;
  SimRadio radio_{portDir_.path(), kPort};
};

TEST_F(UpdateCommandTest, VersionsOfABlankAndOfAnUpToDateRadioWriteNothing) {
  struct Case {
    const char* name;
    QStringList radio;
    const char* verdict;
    const char* dvDspInRadio;
  };
  const Case cases[] = {{"blank", {}, "no firmware", ""},
                        {"up to date", firmware().LoadOptions(), "same", "1.02-0003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRadio radio(portDir_.path(), kPort);
    ASSERT_TRUE(radio.start(c.radio));
    const Run r = run({"versions"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(count(r.out, std::string("  ") + c.verdict), 5) << r.out;
    for (const char* processor : {"MAIN CPU", "CONTROLLER CPU", "SUB CPU", "DV DSP", "IF DSP"})
      EXPECT_NE(r.out.find(processor), std::string::npos) << processor;
    EXPECT_EQ(inRadioColumn(r.out, "DV DSP"), c.dvDspInRadio) << r.out;
    ASSERT_TRUE(radio.stop());
    EXPECT_EQ(radio.Stat("releases"), 1);
    EXPECT_EQ(radio.TargetStat("main", "runs"), 0);
  }
}

TEST_F(UpdateCommandTest, UpdateWithYesWritesABlankRadioCompletely) {
  ASSERT_TRUE(radio_.start());
  const Run r = run({"update", "--yes"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Firmware updating is completed."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  IF DSP          100 %"), std::string::npos) << r.out;
  ASSERT_TRUE(radio_.stop());
  for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), p), "") << p;
}

TEST_F(UpdateCommandTest, WithoutATerminalOrYesItRefusesAndWritesNothing) {
  ASSERT_TRUE(radio_.start());
  const Run r = run({"update"});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// Each fault ends with its exit code and its screen's words on stderr.
TEST_F(UpdateCommandTest, FaultsEndWithTheirExitCodeAndScreenText) {
  struct Fault {
    const char* name;
    bool radio;
    QStringList options;
    int exitCode;
    const char* text;
  };
  const Fault faults[] = {
      {"no radio", false, {}, 3, "Cannot find the ZR-5310."},
      {"two radios", true, {"--second-radio", "8"}, 3, "Two or more ZR-5310s are connected."},
      {"refused model", true, {"--refuse", "model"}, 4, "The connected ZR-5310 cannot update."},
      {"refused frame", true,
       firmware().LoadOptions({Processor::SubCpu}) << "--nak-frame" << "sub:3", 1,
       "Firmware of SUB CPU updating failed."},
      {"no return after the restart", true,
       firmware().LoadOptions({Processor::MainCpu}) << "--no-return", 3, "Cannot find the ZR-5310."},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    SimRadio radio(portDir_.path(), kPort);
    if (f.radio) {
      ASSERT_TRUE(radio.start(f.options));
    }
    const Run r = run({"update", "--yes"});
    EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
    EXPECT_NE(r.err.find(f.text), std::string::npos) << r.err;
    if (f.radio) radio.stop();
  }
}

// The run whose radio did not come back ends with the port closed; the
// next run finds the radio and resumes where the flash stands.
TEST_F(UpdateCommandTest, NextRunAfterARadioThatDidNotReturnCompletes) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::MainCpu, Processor::IfDsp}) << "--no-return"));
  EXPECT_EQ(run({"update", "--yes"}).exitCode, 3);
  SimRadio again(portDir_.path(), kPort);
  expectNextRunCompletes(again);
  EXPECT_EQ(again.TargetStat("main", "runs"), 0);
  EXPECT_EQ(again.TargetStat("ifdsp", "runs"), 1);
}

TEST_F(UpdateCommandTest, JsonGivesOneObjectPerLine) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::IfDsp})));
  const Run r = run({"update", "--yes", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  QStringList types;
  int lastPercent = -1;
  QString lastScreen;
  for (const QByteArray& line : QByteArray::fromStdString(r.out).split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    const QJsonObject object = document.object();
    types << object["type"].toString();
    if (object["type"] == "progress") {
      EXPECT_EQ(object["processor"].toString(), "IF DSP");
      lastPercent = object["percent"].toInt();
    }
    if (object["type"] == "screen") lastScreen = object["screen"].toString();
  }
  EXPECT_TRUE(types.contains("event"));
  EXPECT_EQ(lastPercent, 100);
  EXPECT_EQ(lastScreen, "Completed");
}

TEST_F(UpdateCommandTest, SecondCtrlCWithin3sStopsAndTheNextRunResumes) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::MainCpu})));
  QProcess process;
  startProgram(process, {"update", "--yes"});
  QByteArray out;
  while (!out.contains("MAIN CPU         20 %") && process.waitForReadyRead(20000)) out += process.readAllStandardOutput();
  ASSERT_TRUE(out.contains("MAIN CPU         20 %")) << out.toStdString();
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  QByteArray err;
  while (!err.contains("again within 3 s") && process.waitForReadyRead(5000)) err += process.readAllStandardError();
  EXPECT_TRUE(err.contains("again within 3 s")) << err.toStdString();
  EXPECT_EQ(process.state(), QProcess::Running);  // the first is only a warning
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 5);
  SimRadio again(portDir_.path(), kPort);
  expectNextRunCompletes(again);
  EXPECT_EQ(again.TargetStat("main", "runs"), 1);
}

TEST_F(UpdateCommandTest, TraceBeginsWithTheVersionRequestAndHoldsTheEvents) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::IfDsp})));
  const QString trace = home_.path() + "/trace.txt";
  EXPECT_EQ(run({"update", "--yes", "--trace", trace}).exitCode, 0);
  struct stat info {};
  ASSERT_EQ(::stat(trace.toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  QFile file(trace);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  QStringList wire;
  for (const QString& line : text.split('\n'))
    if (line.contains(" sent ") || line.contains(" recv ")) wire << line.mid(line.indexOf(" ms") + 4).simplified();
  ASSERT_GE(wire.size(), 2);
  EXPECT_EQ(wire[0], "sent [1] 05");
  EXPECT_EQ(wire[1], "recv [1] 05");
  EXPECT_TRUE(text.contains("event Event::ConfirmUpdate"));
  EXPECT_TRUE(text.contains("event Event::WritingIfDsp"));
  EXPECT_TRUE(text.contains("event Event::Finished"));
  EXPECT_TRUE(text.contains("state SequencerState::Completed"));
}

TEST_F(UpdateCommandTest, NothingIsTracedWithoutTheOption) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions()));
  EXPECT_EQ(run({"versions"}).exitCode, 0);
  EXPECT_EQ(QDir(home_.path()).entryList({"*.txt"}, QDir::Files).size(), 0);
}

}  // namespace
