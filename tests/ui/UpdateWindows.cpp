/*
 * Implements the window-test helpers: an event-loop runner with a deadline, a scoped override of
 * the port folder variable, a harness that builds both windows as the program does, a wrapper
 * around the simulated radio, and helpers that dump firmware or turn it into radio load options.
 * UpdateWindows builds the caution window, links it to the main window and shows only the caution
 * window. Agree and ReachUpdateQuestion then click through in order, waiting on screens with
 * RunUntil.
 */
#include <gtest/gtest.h>

#include "ui/UpdateWindows.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>

#include "app/ProgramEntry.h"
#include "app/WidgetNames.h"
#include "platform/Dialogs.h"
#include "sequencer/SegmentTable.h"
#include "sequencer/TargetTable.h"
#include "text/BuiltInCatalogue.h"
#include "ui/UiTestApp.h"

// Returns at once when the condition already holds. Otherwise a 1 ms timer re-checks it inside a
// local loop, and a single shot quits that loop at the deadline. The final check decides the
// result either way.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  // With the loop as its context, the single shot is dropped if the loop is gone before it fires.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  look.start(1);
  loop.exec();
  return done();
}

// Remembers the previous value, or that there was none, so that the destructor can put it back.
ScopedPortDir::ScopedPortDir(const std::string& dir) {
  const char* old = std::getenv("ZR5310_PORT_DIR");
  hadOld_ = old != nullptr;
  if (hadOld_) old_ = old;
  setenv("ZR5310_PORT_DIR", dir.c_str(), 1);
}

// When no value existed before, the variable is removed, so later tests do not see this folder.
ScopedPortDir::~ScopedPortDir() {
  if (hadOld_)
    setenv("ZR5310_PORT_DIR", old_.c_str(), 1);
  else
    unsetenv("ZR5310_PORT_DIR");
}

// The catalogue is filled before the main window is built, and beeps go to the counter instead of
// the platform.
UpdateWindows::UpdateWindows(const std::string& searchLibrary) : app(uiTestApp()) {
  text.setLines(kBuiltInCatalogue);
  platform::setBeepHandler([this] { ++beeps; });
  form = std::make_unique<MainWindow>(environment, text, searchLibrary);
  // Only the caution window is shown, as at program start.
  connectWindows(caution, *form);
  caution.show();
}

// The form goes first, so any beep made while it is destroyed still reaches this object's counter.
UpdateWindows::~UpdateWindows() {
  form.reset();
  platform::setBeepHandler({});
}

void UpdateWindows::Agree() {
  caution.findChild<QPushButton*>(widget_names::kAgreeButton)->click();
  WaitForScreen(Screen::ConnectionInstructions, 1000);
  // The first ticks bring the sequencer to rest, as while a user reads; a
  // click before that is ignored. The bound is for a loaded machine only.
  RunUntil([this] { return form->takesStart(); }, 10000);
}

bool UpdateWindows::ReachUpdateQuestion(int timeoutMs) {
  Agree();
  // The start button acts as OK on the connection instructions.
  start()->click();
  return WaitForScreen(Screen::UpdateQuestion, timeoutMs);
}

bool UpdateWindows::WaitForScreen(Screen screen, int timeoutMs) {
  return RunUntil([&] { return form->currentScreen() == screen; }, timeoutMs);
}

namespace {

// Counts the ticks the worker hands to a window: each comes as one queued call.
class TickCounter : public QObject {
 public:
  // The filter lives exactly as long as the counter, so only the ticks of one RunTicks call are
  // counted.
  explicit TickCounter(QObject* window) : window_(window) { window_->installEventFilter(this); }
  ~TickCounter() override { window_->removeEventFilter(this); }
  int ticks = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A queued call reaches the window as a MetaCall event. Returning false lets it go on to the
    // window.
    if (watched == window_ && event->type() == QEvent::MetaCall) ++ticks;
    return false;
  }

 private:
  QObject* window_;
};

}  // namespace

bool UpdateWindows::RunTicks(int count) {
  // The counter starts at zero here, so the count covers only the ticks from this call on, within
  // 10 s.
  const TickCounter counter(form.get());
  return RunUntil([&] { return counter.ticks >= count; }, 10000);
}

// Each is looked up by object name on every call and is null when no child has that name.
QPushButton* UpdateWindows::start() const { return form->findChild<QPushButton*>(widget_names::kAcceptButton); }
QPushButton* UpdateWindows::Exit() const { return form->findChild<QPushButton*>(widget_names::kRejectButton); }
QTextEdit* UpdateWindows::Message() const { return form->findChild<QTextEdit*>(widget_names::kMessageText); }

SimulatedRadio::SimulatedRadio(const std::vector<std::string>& options) {
  // started records whether the process was launched.
  started = process.start(options);
}

// Returns the first output line that begins with '{', parsed as JSON, or an empty object when
// there is none.
QJsonObject SimulatedRadio::stop() {
  std::vector<std::string> lines;
  // Not 0 also when the radio saw bytes no radio should see.
  EXPECT_EQ(process.stop(&lines), 0) << "the simulated radio's exit status";
  for (const std::string& line : lines)
    if (!line.empty() && line.front() == '{')
      return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  return {};
}

std::string DumpFirmware(const std::string& prefix) {
  // A folder of this run's own: test processes run side by side, and a radio
  // loading a file that another process is rewriting reports other versions.
  std::string dir = prefix + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so dir then holds the created folder's name.
  if (::mkdtemp(dir.data()) == nullptr) return {};
  // The dump tool's output is discarded; a non-zero exit status gives an empty result.
  const std::string command = std::string(ZR_FWDUMP) + " " + dir + " >/dev/null";
  return std::system(command.c_str()) == 0 ? dir : std::string();
}

std::vector<std::string> CarryingFirmware(const std::string& dir,
                                          const std::vector<const char*>& processors) {
  std::vector<std::string> options;
  // The outer loop runs in table order, so the options follow the update order whatever order the
  // names come in. For {"sub"}, this adds "--load" and "sub=<dir>/<segment>.bin", where the
  // segment is the sub target's firmware segment.
  for (size_t i = 0; i < kProcessorCount; ++i)
    for (const char* wanted : processors)
      if (std::string(wanted) == kSimProcessors[i])
        options.insert(options.end(), {"--load", std::string(wanted) + "=" + dir + "/" +
                                                     kSegments[kTargets[i].firmwareSegment].name + ".bin"});
  return options;
}
