#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/MessageScreen.h"
#include "discovery/RadioFinder.h"
#include "serial/SerialPort.h"
#include "update/Screen.h"
#include "update/UpdateDriver.h"

class QPushButton;
class QTextEdit;
class AppEnvironment;
class TextCatalogue;
class UpdateDriver;
class WireTrace;
class TickWorker;
class SpokenProgressBar;

// The main window, where the whole update happens: a message box, a progress
// bar and two buttons whose meaning follows the screen on view. It owns the
// update driver (the search and the sequencer) and the worker that paces its
// tick.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // Sizes the window from the catalogue (which throws on a size that is not
  // a number), lays it out and starts the worker. `searchLibrary` names the
  // device search library; the program uses the installed one.
  MainWindow(AppEnvironment& environment, TextCatalogue& text,
             const std::string& searchLibrary = RadioFinder::kLibraryFile);
  ~MainWindow() override;

  Screen currentScreen() const { return currentScreen_; }
  // False while a processor is written: then no window may close.
  bool mayClose() const { return !isWritingScreen(currentScreen_); }
  // True while the sequencer rests between runs: only then does the start
  // button take a click.
  bool takesStart() const;

  // Puts the window where it belongs on a screen of the given size.
  void placeOnScreen(const QSize& screen);

  // One tick: the driver's (the pending radio search, one sequencer step),
  // then the progress, the caption and the start button. Runs on the main
  // thread only.
  void tick();

  // The caption while a processor is written: "%3d%% - %s" with the percent
  // of `barPosition` (0..255).
  static std::string writingCaption(int barPosition, const std::string& title);

 signals:
  // The close request was allowed: the program ends.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;   // FormShow
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layOut();
  void onAcceptClicked();
  void onRejectClicked();
  void openTrace(UpdateDriver::Handlers& handlers);
  void tellOpenFailure() const;
  void onEvent(Event event);
  void onOutcome(const RunOutcome& outcome);
  void showProgress();
  void display(Screen screen, bool beep = false);

  QWidget* framePanel_;
  QWidget* contentPanel_;
  QTextEdit* messageText_;
  QPushButton* rejectButton_;
  QPushButton* acceptButton_;
  SpokenProgressBar* progressBar_;

  std::string title_;
  Screen currentScreen_ = Screen::Caution;
  ButtonRects buttonRects_;

  std::unique_ptr<WireTrace> trace_;  // only when ZR5310_TRACE names a file
  SerialPort port_;  // the radio's; it outlives the driver that talks through it
  std::unique_ptr<UpdateDriver> driver_;
  std::unique_ptr<TickWorker> worker_;
};
