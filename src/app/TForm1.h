#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/MessageScreen.h"
#include "discovery/cmcUsbComSrch.h"
#include "serial/clsTick.h"

class QProgressBar;
class QPushButton;
class QTextEdit;
class TFormOpening;
class clsEnviron;
class clsGTex;
class clsMainSeq;
class thrProg;

// The main window, where the whole update happens: a message box, a progress
// bar and two buttons whose meaning follows the screen on view. It owns the
// sequencer, the radio search and the worker that paces its tick.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Sizes the window from the catalogue (which throws on a size that is not
  // a number), lays it out and starts the worker. `searchLibrary` names the
  // device search library; the program uses the installed one.
  TForm1(TFormOpening& caution, clsEnviron& environment, clsGTex& text,
         const std::string& searchLibrary = cmcUsbComSrch::kLibraryFile);
  ~TForm1() override;

  int CurScreen() const { return curScreen; }

  // Puts the window where it belongs on a screen of the given size.
  void PlaceOnScreen(const QSize& screen);

  // One tick: the pending radio search, one sequencer step, the progress and
  // the caption, the start button. Runs on the main thread only.
  void Timer1Timer();

  // The caption while a processor is written: "%3d%% - %s" with the percent
  // of `barPosition` (0..255).
  static std::string WritingCaption(int barPosition, const std::string& title);

 protected:
  void showEvent(QShowEvent* event) override;   // FormShow
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

 private:
  void LayOut();
  void Button_StartClick();
  void Button_ExitClick();
  void PollRadioSearch();
  void PollSequencer();
  void ShowProgress();
  void StartSearch(uint32_t delayMs);
  void ShowScreenNo(int screen, bool beep = false);
  std::string MinutesText() const;

  TFormOpening& caution;
  clsEnviron& environment;

  QWidget* Panel1;
  QWidget* Panel_Main;
  QTextEdit* reMessage;
  QPushButton* Button_Exit;
  QPushButton* Button_Start;
  QProgressBar* ProgressBar1;

  std::string title;
  int curScreen = 0;
  int searchTries = 0;
  clsTick searchTick;
  BtnLayout btnLayout;

  std::unique_ptr<clsMainSeq> seq;
  std::unique_ptr<cmcUsbComSrch> search;
  std::unique_ptr<thrProg> worker;
};
