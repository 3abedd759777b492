/*
 * The main window lays itself out from catalogue sizes and owns a sequencer, a radio search and a
 * worker whose tick runs Timer1Timer. Each tick first serves a pending search, then takes one
 * sequencer step, then mirrors the progress into the bar and the caption, and enables the start
 * button only while the sequencer is idle. Button clicks, search results and sequencer events all
 * move the window between numbered screens through ShowScreenNo. ShowScreenNo records curScreen
 * and lets ShowScreen fill in the message box, the buttons and the bar. A close is refused while a
 * writing screen is on view, and an allowed close also closes the caution window.
 */
#include "app/TForm1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <cstdio>

#include "app/CatalogueNumber.h"
#include "app/EventScreen.h"
#include "app/TFormOpening.h"
#include "app/WindowLook.h"
#include "app/clsEnviron.h"
#include "app/thrProg.h"
#include "platform/Dialogs.h"
#include "sequencer/clsMainSeq.h"
#include "text/clsGTex.h"

namespace {

constexpr int kBarHeight = 16;
// With four tries, the first comes after kSearchStartDelayMs and up to three more follow
// kSearchRetryMs apart before screen 13 is shown: at 50, 3050, 6050 and 9050 ms.
constexpr int kSearchAttempts = 4;
constexpr uint32_t kSearchRetryMs = 3000;
constexpr uint32_t kSearchStartDelayMs = 50;

QPushButton* makeButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(ButtonFont());
  button->setAutoDefault(true);  // Enter presses the focused button
  return button;
}

}  // namespace

TForm1::TForm1(TFormOpening& caution, clsEnviron& environment, clsGTex& text,
               const std::string& searchLibrary)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      caution(caution),
      environment(environment) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Loading..."));
  setFont(WindowFont());
  // The width comes from entry 0 of "Sys_Form_Size" and the height from entry 1.
  setFixedSize(catalogueNumber(text, "Sys_Form_Size", 0), catalogueNumber(text, "Sys_Form_Size", 1));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) PlaceOnScreen(screen->size());
  title = text.GetText("Sys_AppTitle", 0);
  setWindowTitle(QString::fromLatin1(title.c_str()));
  LayOut();

  // The window has no screen for a record that cannot be kept; the update
  // goes on safely either way, and the owner learns why on the terminal.
  seq = std::make_unique<clsMainSeq>(
      [](const std::string& notice) { std::fprintf(stderr, "%s\n", notice.c_str()); });
  // Ticks run on this thread, so none runs before the constructor returns.
  worker = std::make_unique<thrProg>(this, [this] {
    Timer1Timer();
    // The tick reports true while the sequencer is busy or a search still has tries left.
    return !seq->IsIdle() || searchTries > 0;
  });
  search = std::make_unique<cmcUsbComSrch>(searchLibrary);
  searchTries = 0;
  // Once registered, the caution window's OK shows this window, and its close request checks this
  // window's screen.
  caution.SetMainForm(this);
}

TForm1::~TForm1() {
  // Joined, not left running: no tick may touch what is destroyed below.
  worker->Stop();
  // This is done before the sequencer goes, so that the caution window no longer refers to a
  // half-destroyed window.
  caution.SetMainForm(nullptr);
  seq.reset();
  search.reset();
}

void TForm1::PlaceOnScreen(const QSize& screen) {
  // The window is centred across, and placed at 80% of the centred offset down: on a 1080-pixel
  // screen, a 480-pixel window gets (600 / 2) * 0.8 = 240.
  move((screen.width() - width()) / 2, int(((screen.height() - height()) / 2) * 0.8));
}

void TForm1::LayOut() {
  const int clientWidth = width();
  const int clientHeight = height();

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // Panel1 leaves 31 pixels at the top and 3 on the other sides, and Panel_Main sits one pixel
  // inside it.
  Panel1->setGeometry(3, 31, clientWidth - 6, clientHeight - 31 - 3);
  Panel_Main = new QWidget(this);
  Panel_Main->setObjectName(QStringLiteral("Panel_Main"));
  Panel_Main->setGeometry(Panel1->x() + 1, Panel1->y() + 1, Panel1->width() - 2,
                          Panel1->height() - 2);
  const int mainWidth = Panel_Main->width();
  const int mainHeight = Panel_Main->height();

  reMessage = new QTextEdit(Panel_Main);
  reMessage->setObjectName(QStringLiteral("reMessage"));
  StyleMessageBox(reMessage, palette().color(QPalette::Button));

  ProgressBar1 = new QProgressBar(Panel_Main);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // The 0..255 range is the one WritingCaption and the demo's tenths assume.
  ProgressBar1->setRange(0, 255);
  ProgressBar1->setTextVisible(false);
  // The bar's top lies 16 * 2.5 + 12 = 52 pixels above the panel's bottom.
  ProgressBar1->setGeometry(10, int(mainHeight - kBarHeight * 2.5 - 12), mainWidth - 20, kBarHeight);
  ProgressBar1->hide();

  const int w = ProgressBar1->width() / 5;
  const int h = int(kBarHeight * 1.5);
  const int top = mainHeight - h - 2;
  // Each button is a fifth of the bar wide and 24 pixels high, with its bottom 2 pixels above the
  // panel's edge. The order is left, height, top, width for the first button and then the second.
  // For a 400-pixel bar (w = 80), OK starts at bar x + 236 and Exit at bar x + 320.
  btnLayout = {ProgressBar1->x() + w * 3 - 4, h, top, w, ProgressBar1->x() + w * 4, h, top, w};

  Button_Exit = makeButton("Button_Exit", "Exit", Panel_Main);
  Button_Exit->setGeometry(btnLayout.secondLeft, btnLayout.secondTop, btnLayout.secondWidth,
                           btnLayout.secondHeight);
  Button_Start = makeButton("Button_Start", "OK", Panel_Main);
  Button_Start->setDefault(true);
  Button_Start->setGeometry(btnLayout.firstLeft, btnLayout.firstTop, btnLayout.firstWidth,
                            btnLayout.firstHeight);
  connect(Button_Start, &QPushButton::clicked, this, &TForm1::Button_StartClick);
  connect(Button_Exit, &QPushButton::clicked, this, &TForm1::Button_ExitClick);

  // Reaches 10 pixels below the buttons' top edge, behind them and the bar.
  reMessage->setGeometry(10, 10, mainWidth - 2 * 10, Button_Start->y() - 10 + 10);
  // Lowering the box means the bar and the buttons, which overlap it, are drawn on top of it.
  reMessage->lower();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the system showing it again, not the program
  // Every show by the program starts again at screen 1.
  ShowScreenNo(1);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (IsWritingScreen(curScreen)) {
    event->ignore();
    return;
  }
  event->accept();
  // The caution window's own check passes here, because no writing screen is on view, so it emits
  // Closed and the program ends.
  caution.close();
}

void TForm1::Button_StartClick() {
  // Clicks are ignored while the sequencer is busy, even if one arrives before the tick disables
  // the button.
  if (!seq->IsIdle()) return;
  // Screen 1 starts a search and screen 4 starts another. Final screens close the window, failure
  // screens go back to screen 1, and any other screen ignores the click.
  switch (curScreen) {
    case 1:
      ShowScreenNo(2);
      StartSearch(kSearchStartDelayMs);
      break;
    case 3:
      ShowScreenNo(4);
      break;
    case 4:
      ShowScreenNo(5);
      StartSearch(kSearchStartDelayMs);
      break;
    case 11:
    case 12:
    case 17:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      close();
      break;
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
      ShowScreenNo(1);
      break;
    default:
      break;
  }
}

void TForm1::Button_ExitClick() {
  // Leaving from a question: the radio is told it is no longer being updated.
  if (curScreen == 3 || curScreen == 4) seq->ReleaseRadio();
  close();
}

void TForm1::Timer1Timer() {
  // The search comes before the step, so a sequencer just started for a found radio takes its
  // first step in the same tick. The progress is read after that step.
  PollRadioSearch();
  PollSequencer();
  ShowProgress();
  Button_Start->setEnabled(seq->IsIdle());
}

void TForm1::StartSearch(uint32_t delayMs) {
  searchTick.Start(delayMs);
  searchTries = kSearchAttempts;
}

void TForm1::PollRadioSearch() {
  if (searchTries <= 0) return;
  // The function returns when no search is pending or the retry delay has not yet run out.
  if (searchTick.Remaining() > 0) return;
  // The result is the port number for exactly one radio, 0 for several, and below 0 for none.
  const int port = search->FindSingleRadio();
  if (port == 0) {  // two or more radios
    searchTries = 0;
    ShowScreenNo(14, true);
    return;
  }
  if (port < 0) {  // none yet
    if (--searchTries == 0)
      ShowScreenNo(13, true);
    else
      searchTick.Start(kSearchRetryMs);
    return;
  }
  // A single radio ends the search whether or not its port can be used.
  searchTries = 0;
  // A number the environment would refuse would leave the sequencer on the
  // previous port, talking to whatever device sits there.
  if (port < environment.GetComMin() || port > environment.GetComMax()) {
    ShowScreenNo(15, true);
    return;
  }
  environment.SetComPort(port);
  // The port is read back from the environment, because SetComPort returns the value it kept.
  seq->SetPort(environment.GetComPort());
  seq->Start();
}

void TForm1::PollSequencer() {
  if (seq->GetState() <= 4) seq->SetPort(environment.GetComPort());
  const int event = seq->Step();
  if (event == 0) return;
  // The event and the sequencer's target together give the screen to show, whether to beep, and
  // whether to search again.
  const EventScreen reaction = ScreenForEvent(event, seq->GetTarget());
  if (reaction.screen != EventScreen::kNoScreen) ShowScreenNo(reaction.screen, reaction.beep);
  // The new search starts with no delay.
  if (reaction.searchAgain) StartSearch(0);
  seq->ClearEvent();
}

std::string TForm1::WritingCaption(int barPosition, const std::string& title) {
  char percent[16];
  // A bar at 128 gives 12800 / 255 = 50, so the caption reads " 50% - " followed by the title.
  std::snprintf(percent, sizeof percent, "%3d%% - ", barPosition * 100 / 255);
  return percent + title;
}

void TForm1::ShowProgress() {
  ProgressBar1->setValue(seq->GetProgress());
  // The bar's value is used rather than the raw progress, because setValue leaves the value
  // unchanged for a number outside 0..255.
  const std::string caption = seq->IsWriting() ? WritingCaption(ProgressBar1->value(), title) : title;
  const QString text = QString::fromLatin1(caption.c_str());
  // The title is set only when it changes, not at every tick.
  if (windowTitle() != text) setWindowTitle(text);
}

// The result is always at least one minute more than the whole minutes: 0 s gives 1, 100 s gives
// 179 / 60 = 2, and 101 s gives 3.
std::string TForm1::MinutesText() const { return std::to_string((seq->GetTotalSeconds() + 79) / 60); }

void TForm1::ShowScreenNo(int screen, bool beep) {
  curScreen = screen;
  if (beep) platform::beep();
  const std::string minutes = MinutesText();
  // Only screen 4 is handed the minutes text.
  ShowScreen(reMessage, Button_Start, Button_Exit, ProgressBar1, screen == 4 ? &minutes : nullptr,
             btnLayout, screen);
}
