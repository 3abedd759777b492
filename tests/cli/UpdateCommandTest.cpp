/*
 * Runs the zr5310-update program as a child process against a simulated radio published in a
 * temporary port folder, and checks its exit codes, its output and the radio's flash afterwards.
 * startProgram gives every child its own port folder, lock folder and state folder, then applies
 * envOverrides_ and runs childSetup_ in the child before the program starts. run waits for the end
 * and collects both streams. Many tests stop or interrupt one run, start a new SimRadio from the
 * flash that run left and require the next run to complete. The cases cover faults, history,
 * traces, signals, terminal questions and text from outside.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMap>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/InstanceLock.h"
#include "update/AppEnvironment.h"

#include "support/EchoingPeer.h"
#include "support/FaultLines.h"
#include "support/PtyPort.h"
#include "update/FirmwareSet.h"
#include "update/SimRadio.h"

namespace {

namespace fs = std::filesystem;

// The port number every SimRadio in these tests is created on.
constexpr int kPort = 7;
// 180000 ms is three minutes for one whole run, so a slow build does not time out.
constexpr int kRunMs = 180000;

// zr5310-update against the simulated radio of a port directory, with a
// lock folder and a record of unfinished processors of its own.
class UpdateCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without both folders and a loadable firmware set, no test here can run.
    ASSERT_TRUE(portDir_.isValid() && home_.isValid());
    ASSERT_TRUE(FirmwareSet::Get().Ok());
  }

  // Exit code and both streams of a finished run, read in full after it ends.
  struct Run {
    int exitCode;
    std::string out;
    std::string err;
  };

  void startProgram(QProcess& process, const QStringList& arguments, const QString& program = ZR5310_UPDATE_PATH) {
    // The system environment is kept and only the three folders are pointed into this test's
    // temporary folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR5310_PORT_DIR", portDir_.path());
    env.insert("XDG_RUNTIME_DIR", home_.path());
    env.insert("XDG_STATE_HOME", home_.path() + "/state");
    // Overrides go in last, so they win over the three folders above; a value of "" sets a
    // variable to empty rather than removing it.
    for (auto it = envOverrides_.cbegin(); it != envOverrides_.cend(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // The modifier runs in the child before the program starts, so limits set there or a changed
    // stdin affect only the program and not the test.
    if (childSetup_) process.setChildProcessModifier(childSetup_);
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted());
  }

  // Every run with --json must give only JSON objects, one a line.
  Run run(const QStringList& arguments) {
    QProcess process;
    startProgram(process, arguments);
    // On a timeout the expectation fails, but whatever the program wrote so far is still returned.
    EXPECT_TRUE(process.waitForFinished(kRunMs));
    const Run r{process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    // JSON lines are required only for runs given --json.
    if (arguments.contains("--json")) expectJsonLines(r.out);
    return r;
  }

  static void expectJsonLines(const std::string& out) {
    // Splitting on line ends leaves an empty piece after the last line end; empty pieces are
    // skipped.
    for (const QByteArray& line : QByteArray::fromStdString(out).split('\n')) {
      if (line.isEmpty()) continue;
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(line, &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
      EXPECT_TRUE(document.isObject()) << line.toStdString();
    }
  }

  // Nothing in `text` can steer a terminal: no control character but the
  // line end, and valid UTF-8 throughout.
  static void expectHarmless(const std::string& text) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      // Every byte below 0x20 except the line end, and 0x7F, is refused.
      EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F) << int(byte) << " in " << text;
    }
    // A round trip through QString changes any invalid UTF-8, so equality means the text was
    // valid.
    EXPECT_EQ(QString::fromUtf8(text).toStdString(), text) << "not UTF-8: " << text;
    // Bytes C2 80 to C2 9F pass both checks above, so each pair is searched for on its own; the
    // unsigned counter stops at 0xA0 and does not wrap.
    for (unsigned char c1 = 0x80; c1 <= 0x9F; ++c1)
      EXPECT_EQ(text.find(std::string("\xC2") + static_cast<char>(c1)), std::string::npos) << text;
  }

  // Reads the whole file as bytes; a missing file gives "".
  static std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static int count(const std::string& text, const std::string& word) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping hits count: count("aaa",
    // "aa") is 2.
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  // The "IN THE RADIO" column of a processor's row of `versions`, without
  // its padding.
  static std::string inRadioColumn(const std::string& table, const std::string& processor) {
    constexpr size_t kColumn = 16, kWidth = 18;
    // A row is found only after a line end, so a processor on the table's very first line would
    // give "(no row)".
    const size_t row = table.find("\n" + processor + " ");
    if (row == std::string::npos) return "(no row)";
    // The cell starts 16 characters into the row and is 18 wide.
    std::string cell = table.substr(row + 1 + kColumn, kWidth);
    // A cell of spaces only becomes empty: find_last_not_of gives npos, and npos + 1 wraps to 0.
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell;
  }

  // The radio is switched on again with the flash the last run left, and a
  // new `update --yes` must complete on it; `again` holds its summary after.
  void expectNextRunCompletes(SimRadio& again) {
    // The old radio must stop before the new one starts on the same port, and LoadsFromDump turns
    // the flash it left into start options.
    ASSERT_TRUE(radio_.stop());
    ASSERT_TRUE(again.start(radio_.LoadsFromDump()));
    const Run r = run({"update", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(again.stop());
    // CompareFlash returns "" when a processor's flash matches the carried firmware.
    for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
  }

  const FirmwareSet& firmware() const { return FirmwareSet::Get(); }
  std::string path(const char* name) const { return (home_.path() + "/" + name).toStdString(); }

  // Changes to the program's environment, and what its process does before
  // the program starts.
  QMap<QString, QString> envOverrides_;
  std::function<void()> childSetup_;
  QTemporaryDir portDir_;
  QTemporaryDir home_;
  // Members are built in the order declared, so portDir_ exists before radio_ uses its path.
  SimRadio radio_{portDir_.path(), kPort};
};

TEST_F(UpdateCommandTest, VersionsOfABlankAndOfAnUpToDateRadioWriteNothing) {
  struct Case {
    const char* name;
    QStringList radio;
    const char* verdict;
    const char* dvDspInRadio;
  };
  // A blank radio gives "no firmware" with an empty DV DSP column; a radio with everything loaded
  // gives "same" and the carried DV DSP version.
  const Case cases[] = {{"blank", {}, "no firmware", ""},
                        {"up to date", firmware().LoadOptions(), "same", "1.02-0003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRadio radio(portDir_.path(), kPort);
    ASSERT_TRUE(radio.start(c.radio));
    const Run r = run({"versions"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Five processors, with the verdict preceded by two spaces once in each row.
    EXPECT_EQ(count(r.out, std::string("  ") + c.verdict), 5) << r.out;
    for (const char* processor : {"MAIN CPU", "CONTROLLER CPU", "SUB CPU", "DV DSP", "IF DSP"})
      EXPECT_NE(r.out.find(processor), std::string::npos) << processor;
    EXPECT_EQ(inRadioColumn(r.out, "DV DSP"), c.dvDspInRadio) << r.out;
    ASSERT_TRUE(radio.stop());
    // One release of the radio and no run of the main target show that versions only read.
    EXPECT_EQ(radio.Stat("releases"), 1);
    EXPECT_EQ(radio.TargetStat("main", "runs"), 0);
  }
}

TEST_F(UpdateCommandTest, UpdateWithYesWritesABlankRadioCompletely) {
  ASSERT_TRUE(radio_.start());
  const Run r = run({"update", "--yes"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Firmware updating is completed."), std::string::npos) << r.out;
  // The progress of the last processor, IF DSP, has to reach 100 %.
  EXPECT_NE(r.out.find("  IF DSP          100 %"), std::string::npos) << r.out;
  ASSERT_TRUE(radio_.stop());
  for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), p), "") << p;
}

TEST_F(UpdateCommandTest, WithoutATerminalOrYesItRefusesAndWritesNothing) {
  ASSERT_TRUE(radio_.start());
  // Under QProcess stdin is no terminal, so without --yes nobody can be asked: exit code 5, with a
  // message naming --yes.
  const Run r = run({"update"});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(radio_.Stat("releases"), 1);
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

// Each fault ends with its exit code and its screen's words on stderr.
// The failure's line goes to standard error after the screen's text, and
// the failure event of --json carries the same line with its fields.
TEST_F(UpdateCommandTest, FaultsEndWithTheirExitCodeScreenTextAndFailureLine) {
  struct Fault {
    const char* name;
    bool radio;
    QStringList options;
    int exitCode;
    const char* text;
    const char* line;  // none for a run that never reached the radio
  };
  // Every processor is loaded except IF DSP, plus --older ifdsp, so IF DSP is what the update
  // writes when the frame fault strikes.
  const QStringList allButIfDsp = firmware().LoadOptions({Processor::IfDsp}) << "--older" << "ifdsp";
  // Exit 3 when no single radio is found or it does not come back, 4 for a refused model and 1 for
  // a failed step; a null line marks a run that never reached the radio.
  const Fault faults[] = {
      {"no radio", false, {}, 3, "Cannot find the ZR-5310.", nullptr},
      {"two radios", true, {"--second-radio", "8"}, 3, "Two or more ZR-5310s are connected.", nullptr},
      {"refused model", true, {"--refuse", "model"}, 4, "The connected ZR-5310 cannot update.",
       fault_lines::kRefusedModel},
      {"refused frame", true,
       firmware().LoadOptions({Processor::SubCpu}) << "--nak-frame" << "sub:3", 1,
       "Firmware of SUB CPU updating failed.", fault_lines::kRefusedFrame},
      {"unanswered frame", true, QStringList(allButIfDsp) << "--silent-frame" << "ifdsp:5", 1,
       "Firmware of IF DSP updating failed.", fault_lines::kUnansweredFrame},
      {"wrong echo", true, {"--wrong-echo", "1"}, 1, "No Answer form the ZR-5310.", fault_lines::kWrongEcho},
      {"refused check-sum", true,
       firmware().LoadOptions({Processor::SubCpu}) << "--wrong-checksum", 1,
       "Firmware of SUB CPU updating failed.", fault_lines::kRefusedChecksum},
      {"vanished mid-frame", true, QStringList(allButIfDsp) << "--vanish-at" << "ifdsp:5" << "--no-return", 1,
       "Firmware of IF DSP updating failed.", fault_lines::kVanished},
      {"no return after the restart", true,
       firmware().LoadOptions({Processor::MainCpu}) << "--no-return", 3, "Cannot find the ZR-5310.", nullptr},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    SimRadio radio(portDir_.path(), kPort);
    // "no radio" starts nothing, so the port folder stays empty.
    if (f.radio) {
      ASSERT_TRUE(radio.start(f.options));
    }
    const Run r = run({"update", "--yes", "--json"});
    EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
    EXPECT_NE(r.err.find(f.text), std::string::npos) << r.err;
    QStringList failureLines;
    for (const QByteArray& line : QByteArray::fromStdString(r.out).split('\n')) {
      const QJsonObject object = QJsonDocument::fromJson(line).object();
      // Only event objects that carry a failure are collected, and each contributes its line.
      if (object["type"] == "event" && object.contains("failure"))
        failureLines << object["failure"].toObject()["line"].toString();
    }
    if (f.line != nullptr) {
      EXPECT_NE(r.err.find(std::string(f.line) + "\n"), std::string::npos) << r.err;
      // Exactly one failure event, with the same line as standard error.
      EXPECT_EQ(failureLines, QStringList{f.line}) << r.out;
    } else {
      EXPECT_TRUE(failureLines.isEmpty()) << r.out;
    }
    // The "no radio" case has nothing to stop, and the stop result is not checked here.
    if (f.radio) radio.stop();
  }
}

// A failed and a completed run, each told in the history newest first; the
// failed run says where the history is. A damaged history is told by
// `history` and replaced by the next update; without a state folder
// `history` says there is none.
TEST_F(UpdateCommandTest, HistoryShowsAFailedAndACompletedRunNewestFirst) {
  // With XDG_STATE_HOME and HOME both empty there is no folder for the history; the overrides are
  // cleared at once so later runs use the state folder again.
  envOverrides_ = {{"XDG_STATE_HOME", ""}, {"HOME", ""}};
  const Run nowhere = run({"history"});
  envOverrides_.clear();
  EXPECT_EQ(nowhere.exitCode, 0);
  EXPECT_NE(nowhere.err.find("No history of updates is kept: no folder for it"), std::string::npos) << nowhere.err;

  const std::string file = path("state/zr5310-firmup/update-history.json");
  fs::create_directories(path("state/zr5310-firmup"));
  // A cut-off JSON array is the damaged history that history must report.
  std::ofstream(file) << "{\"entries\": [";
  const Run damaged = run({"history"});
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_NE(damaged.err.find(file + " cannot be read"), std::string::npos) << damaged.err;

  const char* failureLine = fault_lines::kRefusedFrame;
  // SUB CPU is left to write, and the third frame is refused, so this run fails with exit 1 and
  // names the history file.
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::SubCpu}) << "--nak-frame" << "sub:3"));
  const Run failed = run({"update", "--yes"});
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_NE(failed.err.find("history of updates, " + file), std::string::npos) << failed.err;
  SimRadio again(portDir_.path(), kPort);
  // The completed run comes second, so the newest-first order puts it before the failed one.
  expectNextRunCompletes(again);

  const Run text = run({"history"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(count(text.out, "  completed\n"), 1) << text.out;
  EXPECT_EQ(count(text.out, "  failed\n"), 1) << text.out;
  // "completed" must appear before "failed": the newest run comes first.
  EXPECT_LT(text.out.find("  completed\n"), text.out.find("  failed\n")) << text.out;
  EXPECT_NE(text.out.find(std::string("  failure        ") + failureLine + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  written        SUB CPU\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  versions read  MAIN CPU "), std::string::npos) << text.out;

  const Run json = run({"history", "--json"});
  QList<QJsonObject> entries;
  for (const QByteArray& line : QByteArray::fromStdString(json.out).split('\n'))
    if (!line.isEmpty()) entries << QJsonDocument::fromJson(line).object();
  ASSERT_EQ(entries.size(), 2) << json.out;
  EXPECT_EQ(entries[0]["type"], "history");
  EXPECT_EQ(entries[0]["outcome"], "completed");
  // The completed run wrote only SUB CPU, the processor the failed run could not finish; the
  // failed run wrote nothing.
  EXPECT_EQ(entries[0]["written"].toArray(), QJsonArray{"SUB CPU"});
  EXPECT_FALSE(entries[0].contains("failure"));
  EXPECT_EQ(entries[1]["outcome"], "failed");
  EXPECT_EQ(entries[1]["written"].toArray(), QJsonArray{});
  const QJsonObject failure = entries[1]["failure"].toObject();
  EXPECT_EQ(failure["line"].toString().toStdString(), failureLine);
  EXPECT_EQ(failure["address"].toInt(), 0x100);
  const QJsonArray versions = entries[1]["versions"].toArray();
  // Five version rows, one per processor, are kept even for a run that failed.
  ASSERT_EQ(versions.size(), 5);
  EXPECT_EQ(versions[2].toObject()["verdict"], "no firmware");
}

// A history that cannot be written costs the update nothing but the
// notice.
TEST_F(UpdateCommandTest, UpdateGoesOnWhenTheHistoryCannotBeWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  // A folder or a FIFO at the history file's path cannot be written as the history.
  const Case cases[] = {
      {"folder in its place", [](const std::string& place) { fs::create_directory(place); }},
      {"FIFO in its place", [](const std::string& place) { ::mkfifo(place.c_str(), 0600); }},
  };
  const std::string file = path("state/zr5310-firmup/update-history.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state folder is rebuilt so that nothing from the previous case stays at the file's path.
    fs::remove_all(path("state"));
    fs::create_directories(path("state/zr5310-firmup"));
    c.make(file);
    SimRadio radio(portDir_.path(), kPort);
    // Only IF DSP is left to write, so the run is short and its result is checked in the flash.
    ASSERT_TRUE(radio.start(firmware().LoadOptions({Processor::IfDsp})));
    const Run r = run({"update", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot write the history of updates " + file), std::string::npos) << r.err;
    ASSERT_TRUE(radio.stop());
    EXPECT_EQ(firmware().CompareFlash(radio.DumpDir(), Processor::IfDsp), "");
  }
}

// The run whose radio did not come back ends with the port closed; the
// next run finds the radio and resumes where the flash stands.
TEST_F(UpdateCommandTest, NextRunAfterARadioThatDidNotReturnCompletes) {
  // MAIN CPU and IF DSP are left to write, and the radio does not come back after its restart, so
  // the run ends with exit 3.
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::MainCpu, Processor::IfDsp}) << "--no-return"));
  EXPECT_EQ(run({"update", "--yes"}).exitCode, 3);
  SimRadio again(portDir_.path(), kPort);
  expectNextRunCompletes(again);
  // The next run leaves the main target alone and runs IF DSP once, so it resumes from where the
  // flash stands.
  EXPECT_EQ(again.TargetStat("main", "runs"), 0);
  EXPECT_EQ(again.TargetStat("ifdsp", "runs"), 1);
}

TEST_F(UpdateCommandTest, JsonGivesOneObjectPerLine) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::IfDsp})));
  const Run r = run({"update", "--yes", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  QStringList types;
  // -1 stays if no progress object ever arrives.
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
      // Only the last percent is kept, and it has to be 100.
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
  // Only the owner may read or write the trace.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  QFile file(trace);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  QStringList wire;
  for (const QString& line : text.split('\n'))
    if (line.contains(" sent ") || line.contains(" recv ")) wire << line.mid(line.indexOf(" ms") + 4).simplified();
  ASSERT_GE(wire.size(), 2);
  // The first byte sent is answered by the same single byte.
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
  // Without --trace, no .txt file appears in the home folder.
  EXPECT_EQ(QDir(home_.path()).entryList({"*.txt"}, QDir::Files).size(), 0);
}

// A USB device can call itself anything; a user can type anything.
TEST_F(UpdateCommandTest, NamesFromOutsideReachTheTerminalAndTheJsonEscaped) {
  const std::string hostile = "ZR\x1b]0;owned\x07\x08\r\x7f\xC2\x9b" "2J\xFF\xE2\x82";
  // An empty COM9 with a COM9.name file publishes a port whose device name is the hostile text.
  std::ofstream(portDir_.path().toStdString() + "/COM9");
  std::ofstream(portDir_.path().toStdString() + "/COM9.name") << hostile << "\n";
  struct Case {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* escape;  // how the escape character is shown
  };
  // list shows the name as plain text and as JSON; the two refused lines echo what the user typed,
  // with exit 2.
  const Case cases[] = {
      {"list", {"list"}, 0, "\\x1b"},
      {"list --json", {"list", "--json"}, 0, "\\u001b"},
      {"refused argument", {"versions", QString::fromUtf8("\x1b[2J\xC2\x9b")}, 2, "\\x1b"},
      {"refused device", {"versions", "--device", QString::fromUtf8("/dev/\x1b[2J")}, 2, "\\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run r = run(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    expectHarmless(r.out);
    expectHarmless(r.err);
    EXPECT_NE((r.out + r.err).find(c.escape), std::string::npos) << r.out << r.err;
  }
  const Run r = run({"list"});
  EXPECT_NE(r.out.find("ZR\\x1b]0;owned\\x07\\x08\\x0d\\x7f\\u009b2J\\xff\\xe2\\x82"), std::string::npos)
      << r.out;
}

// What may stand at the trace's path instead of a file of the user's is
// refused at once, named, and left as it was.
TEST_F(UpdateCommandTest, TraceAtAPathThatIsNotAFileIsRefusedAtOnce) {
  const std::string aside = path("aside");
  // The file the link points to holds "keep" with mode 0640, so a change to either its content or
  // its mode would show through the link.
  std::ofstream(aside) << "keep";
  fs::permissions(aside, fs::perms(0640));
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"link to a file", [&aside](const std::string& place) { fs::create_symlink(aside, place); }},
      {"FIFO without a reader", [](const std::string& place) { ::mkfifo(place.c_str(), 0644); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string place = path("trace");
    // fs::remove takes away the link itself and not its target, so the aside file survives between
    // cases.
    fs::remove(place);
    c.make(place);
    const Run r = run({"versions", "--trace", QString::fromStdString(place)});
    // Exit 2, with the path named, and nothing is written through what stands there.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(place + ": not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(aside), "keep");
    EXPECT_EQ(fs::status(aside).permissions(), fs::perms(0640));
  }
}

// A copy refused because another runs must not empty the running copy's
// trace.
TEST_F(UpdateCommandTest, TraceIsOpenedOnlyOnceTheLockIsHeld) {
  const std::string trace = path("trace.txt");
  std::ofstream(trace) << "the running copy's trace";
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  // The lock is taken in this process with the runtime folder the child will be given, then the
  // variable is set back.
  qputenv("XDG_RUNTIME_DIR", home_.path().toLocal8Bit());
  const platform::InstanceLock running(AppEnvironment::kMutexName);
  qputenv("XDG_RUNTIME_DIR", runtime);
  ASSERT_TRUE(running.held());
  const Run r = run({"versions", "--trace", QString::fromStdString(trace)});
  // Exit 3 because another copy holds the lock, and the trace file still holds its old content.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("another copy"), std::string::npos) << r.err;
  EXPECT_EQ(readAll(trace), "the running copy's trace");
}

TEST_F(UpdateCommandTest, LockPathThatIsAFolderIsToldAsSuch) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  // The lock path is computed with the child's runtime folder, and a folder is then made at that
  // path.
  qputenv("XDG_RUNTIME_DIR", home_.path().toLocal8Bit());
  const std::string lock = platform::InstanceLock::lockFilePath(AppEnvironment::kMutexName);
  qputenv("XDG_RUNTIME_DIR", runtime);
  fs::create_directory(lock);
  const Run r = run({"versions"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find(lock + ": not a regular file"), std::string::npos) << r.err;
  // A folder at the lock path is reported as such and never as another copy running.
  EXPECT_EQ(r.err.find("another copy"), std::string::npos) << r.err;
}

// A trace the disk cannot take (here: a file size limit) is told once; the
// update goes on to its end.
TEST_F(UpdateCommandTest, TraceThatCannotBeWrittenIsToldOnce) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::IfDsp})));
  childSetup_ = [] {
    // 16384 bytes caps every file the child writes, so the trace stops growing partway through the
    // update.
    constexpr rlim_t kBytes = 16384;
    const struct rlimit limit = {kBytes, kBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
  };
  const Run r = run({"update", "--yes", "--trace", QString::fromStdString(path("trace.txt"))});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Firmware updating is completed."), std::string::npos) << r.out;
  // Exactly one notice, because WireTrace reports only the first line it cannot write.
  EXPECT_EQ(count(r.err, "Cannot write the trace " + path("trace.txt")), 1) << r.err;
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), Processor::IfDsp), "");
}

// The record cannot go where it belongs, and the run is killed in the
// middle of the MAIN CPU: the next run, with the folder back, must still
// write the MAIN CPU again. With no place for the record at all, the first
// run must refuse to write.
TEST_F(UpdateCommandTest, KilledRunWithoutItsRecordFolderIsStillResumed) {
  struct Case {
    const char* name;
    bool homeBlocked;  // the fallback cannot be written either
  };
  const Case cases[] = {{"fallback in the home folder", false}, {"no place at all", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRadio radio(portDir_.path(), kPort);
    ASSERT_TRUE(radio.start(firmware().LoadOptions({Processor::MainCpu})));
    // A file where the record's folder belongs: no user, root included, can
    // create the record below it.
    const std::string blocker = path("state/zr5310-firmup");
    fs::remove_all(path("state"));
    fs::create_directories(path("state"));
    std::ofstream(blocker) << "x";
    const std::string homeBlocker = path("home-file");
    std::ofstream(homeBlocker) << "x";
    // HOME is set below a regular file, so the fallback folder cannot be made either.
    if (c.homeBlocked) envOverrides_["HOME"] = QString::fromStdString(homeBlocker + "/home");
    QProcess process;
    startProgram(process, {"update", "--yes"});
    QByteArray out;
    // In the blocked case the program ends before any progress, and the loop stops when no more
    // output comes.
    while (!out.contains("MAIN CPU         60 %") && process.waitForReadyRead(20000))
      out += process.readAllStandardOutput();
    if (c.homeBlocked) {
      process.waitForFinished(kRunMs);  // false when it has already ended
      ASSERT_EQ(process.state(), QProcess::NotRunning);
      const std::string err = process.readAllStandardError().toStdString();
      EXPECT_EQ(process.exitCode(), 4) << err;
      // Exit 4 with a message naming the blocking file; the main target never ran and the radio
      // was released once.
      EXPECT_NE(err.find("Nothing is written to the radio without it"), std::string::npos) << err;
      EXPECT_NE(err.find(blocker), std::string::npos) << err;
      ASSERT_TRUE(radio.stop());
      EXPECT_EQ(radio.TargetStat("main", "runs"), 0);
      EXPECT_EQ(radio.Stat("releases"), 1);
    } else {
      ASSERT_TRUE(out.contains("MAIN CPU         60 %")) << out.toStdString();
      ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
      ASSERT_TRUE(process.waitForFinished(5000));
      const std::string err = process.readAllStandardError().toStdString();
      EXPECT_NE(err.find("instead"), std::string::npos) << err;
      ASSERT_TRUE(radio.stop());
    }
    envOverrides_.clear();
    // Removing the blocker lets the next run make its record folder; in both cases the next run
    // writes the main target exactly once.
    fs::remove(blocker);
    SimRadio again(portDir_.path(), kPort);
    ASSERT_TRUE(again.start(radio.LoadsFromDump()));
    const Run r = run({"update", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(again.stop());
    EXPECT_EQ(again.TargetStat("main", "runs"), 1);
    for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
  }
}


// A signal at a block being written: a closed terminal and a reader gone
// do not stop the writing; SIGTERM stops it as a second Ctrl-C does.
TEST_F(UpdateCommandTest, SignalsWhileAProcessorIsWritten) {
  struct Case {
    const char* name;
    int signal;
    int exitCode;
    int mainRunsNext;  // of the next run
  };
  // SIGHUP and SIGPIPE leave the writing to finish with exit 0, so the next run does not write the
  // main target again; SIGTERM stops it with exit 5, as a second Ctrl-C does.
  const Case cases[] = {{"SIGHUP", SIGHUP, 0, 0}, {"SIGPIPE", SIGPIPE, 0, 0}, {"SIGTERM", SIGTERM, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRadio radio(portDir_.path(), kPort);
    ASSERT_TRUE(radio.start(firmware().LoadOptions({Processor::MainCpu})));
    QProcess process;
    startProgram(process, {"update", "--yes"});
    QByteArray out;
    while (!out.contains("MAIN CPU         20 %") && process.waitForReadyRead(20000))
      out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("MAIN CPU         20 %")) << out.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    // SIGTERM should end the run quickly; the other two wait for the whole update.
    ASSERT_TRUE(process.waitForFinished(c.exitCode == 0 ? kRunMs : 5000));
    const std::string err = process.readAllStandardError().toStdString();
    // The process ends normally each time and is not killed by the signal it was sent.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode) << err;
    if (c.signal == SIGTERM) {
      EXPECT_NE(err.find("Stopped."), std::string::npos) << err;
    }
    ASSERT_TRUE(radio.stop());
    SimRadio again(portDir_.path(), kPort);
    ASSERT_TRUE(again.start(radio.LoadsFromDump()));
    EXPECT_EQ(run({"update", "--yes"}).exitCode, 0);
    ASSERT_TRUE(again.stop());
    EXPECT_EQ(again.TargetStat("main", "runs"), c.mainRunsNext);
    for (const Processor p : kProcessors) EXPECT_EQ(firmware().CompareFlash(again.DumpDir(), p), "") << p;
  }
}

// `update --yes --json | head -n 1`: the reader leaves after one line, the
// update goes on to its end and its exit code.
TEST_F(UpdateCommandTest, ReaderThatLeavesEarlyDoesNotStopTheUpdate) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::IfDsp})));
  QProcess shell;
  startProgram(shell,
               {"-c", "\"$0\" update --yes --json | head -n 1 >/dev/null; echo \"exit ${PIPESTATUS[0]}\" >&2",
                ZR5310_UPDATE_PATH},
               "bash");
  ASSERT_TRUE(shell.waitForFinished(kRunMs));
  const std::string err = shell.readAllStandardError().toStdString();
  EXPECT_NE(err.find("exit 0"), std::string::npos) << err;
  ASSERT_TRUE(radio_.stop());
  EXPECT_EQ(firmware().CompareFlash(radio_.DumpDir(), Processor::IfDsp), "");
}

// A radio that echoes every byte and keeps its side of the terminal open
// hears only version requests and the release byte, all while the terminal
// is raw at 38400 baud, whichever way the program lets it go.
TEST_F(UpdateCommandTest, LineStaysQuietOnceTheRadioIsReleased) {
  enum class Then { Nothing, AnswerNo, CtrlC };
  struct Case {
    const char* name;
    const char* command;
    Then then;
  };
  const Case cases[] = {{"versions", "versions", Then::Nothing},
                        {"no at the question", "update", Then::AnswerNo},
                        {"Ctrl-C at the question", "update", Then::CtrlC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The port is a pseudo-terminal whose other end echoes every byte, and the port folder is
    // pointed at it for this case.
    PtyPort line(kPort);
    line.publishName("ZR-5310 Boot A");
    EchoingPeer radio(line);
    envOverrides_["ZR5310_PORT_DIR"] = QString::fromStdString(line.directory());
    int master = -1;
    int slave = -1;
    // A second pseudo-terminal becomes the child's stdin, so the program sees a terminal and asks
    // its [y/N] question.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    childSetup_ = [slave] { ::dup2(slave, STDIN_FILENO); };
    QProcess process;
    startProgram(process, {c.command});
    QByteArray out;
    // Waits for the question only in the cases that answer it.
    while (c.then != Then::Nothing && !out.contains("[y/N]") && process.waitForReadyRead(20000))
      out += process.readAllStandardOutput();
    if (c.then == Then::AnswerNo) {
      EXPECT_EQ(::write(master, "n\n", 2), 2);
    }
    if (c.then == Then::CtrlC) ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    EXPECT_TRUE(process.waitForFinished(20000));
    // versions ends with 0; both ways of declining end with 5.
    EXPECT_EQ(process.exitCode(), c.then == Then::Nothing ? 0 : 5) << process.readAllStandardError().toStdString();
    ::close(master);
    ::close(slave);
    // After 300 ms of quiet, releaseFaults has to find nothing wrong in what the peer heard.
    EXPECT_EQ(releaseFaults(radio.finish(std::chrono::milliseconds(300))), std::vector<std::string>{});
  }
}

// The question waits for a line on the terminal; Ctrl-C must not wait too.
TEST_F(UpdateCommandTest, CtrlCAtTheQuestionAnswersNoAtOnce) {
  ASSERT_TRUE(radio_.start(firmware().LoadOptions({Processor::MainCpu})));
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // stdin is a terminal here, so without --yes the program asks and waits for a line.
  childSetup_ = [slave] { ::dup2(slave, STDIN_FILENO); };
  QProcess process;
  startProgram(process, {"update"});
  QByteArray out;
  while (!out.contains("[y/N]") && process.waitForReadyRead(20000)) out += process.readAllStandardOutput();
  ASSERT_TRUE(out.contains("[y/N]")) << out.toStdString() << process.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  EXPECT_TRUE(process.waitForFinished(5000));
  // Exit 5 within 5 s, without any line being typed.
  EXPECT_EQ(process.exitCode(), 5);
  ::close(master);
  ::close(slave);
  ASSERT_TRUE(radio_.stop());
  // The main target never ran, so declining at the question wrote nothing.
  EXPECT_EQ(radio_.TargetStat("main", "runs"), 0);
}

}  // namespace
