#pragma once

#include <QJsonObject>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/CautionWindow.h"
#include "update/AppEnvironment.h"
#include "support/SimProcess.h"
#include "text/TextCatalogue.h"

class QApplication;
class QPushButton;
class QTextEdit;

// Runs the event loop until `done` holds or the time is up; true when it
// holds. Unlike a wait that sleeps between looks, it keeps serving the
// worker's ticks at their full rate.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);

// Points the serial layer and the device search at a folder for one test.
class ScopedPortDir {
 public:
  explicit ScopedPortDir(const std::string& dir);
  ~ScopedPortDir();
  ScopedPortDir(const ScopedPortDir&) = delete;
  ScopedPortDir& operator=(const ScopedPortDir&) = delete;

 private:
  std::string old_;
  bool hadOld_;
};

// Both windows as the program creates them, with the search library the test
// chooses, the beeps counted and the program's end observed.
struct UpdateWindows {
  explicit UpdateWindows(const std::string& searchLibrary);
  ~UpdateWindows();

  // "Yes" in the caution window: the main window shows the connection
  // instructions, and returns once its start button takes a click.
  void Agree();
  // Agree, then "OK" on the instructions: true once the update question is
  // up (the radio found and its versions read).
  bool ReachUpdateQuestion(int timeoutMs);
  bool WaitForScreen(Screen screen, int timeoutMs);
  // Serves events until the main window has run `count` more ticks, however
  // slowly a loaded machine brings them; false if they did not come.
  bool RunTicks(int count);
  QPushButton* start() const;
  QPushButton* Exit() const;
  QTextEdit* Message() const;
  bool Ended() const { return closed.count() > 0; }

  QApplication& app;
  AppEnvironment environment{"zr5310 window test"};
  TextCatalogue text;
  CautionWindow caution;
  std::unique_ptr<MainWindow> form;
  QSignalSpy closed{&caution, &CautionWindow::closed};
  int beeps = 0;
};

// The simulated radio's names of the processors, in update order.
inline constexpr const char* kSimProcessors[] = {"main", "controller", "sub", "dvdsp", "ifdsp"};

// Writes the firmware this program carries with zr5310-fwdump into a new
// folder named `prefix`-XXXXXX; the folder, or an empty text when that failed.
std::string DumpFirmware(const std::string& prefix);

// Radio options that put the firmware of `dir` (as DumpFirmware wrote it)
// into the named processors' flash, so that only the others differ.
std::vector<std::string> CarryingFirmware(const std::string& dir,
                                          const std::vector<const char*>& processors);

// The simulated radio on COM3 of its own port directory, which the windows
// search through the real device search library.
struct SimulatedRadio {
  explicit SimulatedRadio(const std::vector<std::string>& options = {});
  // Ends the radio and reads its summary (counts of what it received).
  QJsonObject stop();

  simtest::SimProcess process;
  bool started = false;
  ScopedPortDir portDir{process.file("ports")};
};
