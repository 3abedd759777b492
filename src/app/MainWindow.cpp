#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

#include "app/CatalogueNumber.h"
#include "app/SpokenProgressBar.h"
#include "app/WindowLook.h"
#include "app/TickWorker.h"
#include "app/WidgetNames.h"
#include "platform/Dialogs.h"
#include "sequencer/UpdateSequencer.h"
#include "text/TextCatalogue.h"
#include "update/UpdateDriver.h"
#include "update/WireTrace.h"

namespace {

constexpr int kBarHeight = 16;
constexpr uint32_t kSearchStartDelayMs = 50;

QPushButton* makeButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(buttonFont());
  button->setAutoDefault(true);  // Enter presses the focused button
  return button;
}

}  // namespace

// A title bar without buttons, and on Windows the thin fixed border of a
// window that is never resized instead of a resizing frame.
MainWindow::MainWindow(AppEnvironment& environment, TextCatalogue& text, const std::string& searchLibrary)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QString::fromLatin1(widget_names::kMainWindow));
  setWindowTitle(QStringLiteral("Loading..."));
  setFont(windowFont());
  setFixedSize(catalogueNumber(text, "Sys_Form_Size", 0), catalogueNumber(text, "Sys_Form_Size", 1));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) placeOnScreen(screen->size());
  title_ = text.getText("Sys_AppTitle", 0);
  setWindowTitle(QString::fromLatin1(title_.c_str()));
  layOut();

  // The window has no screen for a record that cannot be kept; the update
  // goes on safely either way, and the owner learns why on the terminal.
  UpdateDriver::Handlers handlers;
  handlers.screen = [this](Screen screen) { display(screen); };
  handlers.outcome = [this](const RunOutcome& outcome) { onOutcome(outcome); };
  handlers.event = [this](Event event) { onEvent(event); };
  openTrace(handlers);
  driver_ = std::make_unique<UpdateDriver>(
      environment, port_, std::move(handlers), searchLibrary,
      [](const std::string& notice) { std::fprintf(stderr, "%s\n", notice.c_str()); });
  if (trace_) driver_->sequencer().setWireObserver(trace_.get());
  // Ticks run on this thread, so none runs before the constructor returns.
  worker_ = std::make_unique<TickWorker>(
      this,
      [this] {
        tick();
        return driver_->pauseAfterTick();
      },
      driver_->inputWait());
}

// Support asks for a trace by naming its file; the window has no screen
// for a file it cannot write, so the terminal hears why.
void MainWindow::openTrace(UpdateDriver::Handlers& handlers) {
  const char* path = std::getenv("ZR5310_TRACE");
  if (path == nullptr || *path == '\0') return;
  trace_ = std::make_unique<WireTrace>(path, [](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); });
  if (!trace_->isOpen()) {
    std::fprintf(stderr, "cannot write the trace: %s\n", trace_->error().c_str());
    trace_.reset();
    return;
  }
  handlers.state = [this](SequencerState state) { trace_->stateChanged(state); };
}

void MainWindow::onEvent(Event event) {
  if (trace_) trace_->event(event);
}

// The screens say only which step failed; the terminal that started the
// window, and the trace, hear what the radio or the port did.
void MainWindow::onOutcome(const RunOutcome& outcome) {
  const EventScreen shown = screenForOutcome(outcome);
  if (shown.screen) display(*shown.screen, shown.beep);
  if (outcome.failure) {
    std::fprintf(stderr, "%s\n", outcome.failure->line().c_str());
    if (trace_) trace_->failure(*outcome.failure);
  }
  if (outcome.kind == RunOutcome::Kind::PortNotOpened) tellOpenFailure();
  const std::string history = driver_->historyText();
  if (shown.beep && !history.empty()) std::fprintf(stderr, "%s\n", history.c_str());
}

// The screen has no room for why; the terminal that started the window does.
void MainWindow::tellOpenFailure() const {
  const std::string why = driver_->openFailureText();
  if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
}

MainWindow::~MainWindow() {
  // Joined and gone first: no tick, and no stop request on the port's wait,
  // may touch the driver once it is destroyed below.
  worker_.reset();
  driver_.reset();
}

void MainWindow::placeOnScreen(const QSize& screen) {
  move((screen.width() - width()) / 2, int(((screen.height() - height()) / 2) * 0.8));
}

void MainWindow::layOut() {
  const int clientWidth = width();
  const int clientHeight = height();

  framePanel_ = new QWidget(this);
  framePanel_->setObjectName(QString::fromLatin1(widget_names::kFramePanel));
  framePanel_->setGeometry(3, 31, clientWidth - 6, clientHeight - 31 - 3);
  contentPanel_ = new QWidget(this);
  contentPanel_->setObjectName(QString::fromLatin1(widget_names::kContentPanel));
  contentPanel_->setGeometry(framePanel_->x() + 1, framePanel_->y() + 1, framePanel_->width() - 2,
                          framePanel_->height() - 2);
  const int mainWidth = contentPanel_->width();
  const int mainHeight = contentPanel_->height();

  messageText_ = new QTextEdit(contentPanel_);
  messageText_->setObjectName(QString::fromLatin1(widget_names::kMessageText));
  styleMessageBox(messageText_, palette().color(QPalette::Button));
  letProgramFocus(messageText_);
  messageText_->setAccessibleName(QStringLiteral("Message"));

  progressBar_ = new SpokenProgressBar(contentPanel_);
  progressBar_->setObjectName(QString::fromLatin1(widget_names::kProgressBar));
  progressBar_->setRange(0, 255);
  progressBar_->setTextVisible(false);
  progressBar_->setGeometry(10, int(mainHeight - kBarHeight * 2.5 - 12), mainWidth - 20, kBarHeight);
  progressBar_->hide();

  const int w = progressBar_->width() / 5;
  const int h = int(kBarHeight * 1.5);
  const int top = mainHeight - h - 2;
  buttonRects_ = {progressBar_->x() + w * 3 - 4, h, top, w, progressBar_->x() + w * 4, h, top, w};

  rejectButton_ = makeButton(widget_names::kRejectButton, "Exit", contentPanel_);
  rejectButton_->setGeometry(buttonRects_.secondLeft, buttonRects_.secondTop, buttonRects_.secondWidth,
                           buttonRects_.secondHeight);
  acceptButton_ = makeButton(widget_names::kAcceptButton, "OK", contentPanel_);
  acceptButton_->setDefault(true);
  acceptButton_->setGeometry(buttonRects_.firstLeft, buttonRects_.firstTop, buttonRects_.firstWidth,
                            buttonRects_.firstHeight);
  connect(acceptButton_, &QPushButton::clicked, this, &MainWindow::onAcceptClicked);
  connect(rejectButton_, &QPushButton::clicked, this, &MainWindow::onRejectClicked);

  // Reaches 10 pixels below the buttons' top edge, behind them and the bar.
  messageText_->setGeometry(10, 10, mainWidth - 2 * 10, acceptButton_->y() - 10 + 10);
  messageText_->lower();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the system showing it again, not the program
  // The window that appears takes the keyboard: keys and a screen reader
  // follow it there.
  activateWindow();
  display(Screen::ConnectionInstructions);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!mayClose()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

// Escape gives the negative answer where the screen offers one; elsewhere,
// and above all while a processor is written, it does nothing.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (rejectButton_->isVisible() && rejectButton_->isEnabled()) rejectButton_->click();
}

bool MainWindow::takesStart() const { return driver_->sequencer().isIdle(); }

void MainWindow::onAcceptClicked() {
  if (!takesStart()) return;
  if (currentScreen_ == Screen::ConnectionInstructions) {
    display(Screen::Searching);
    driver_->startSearch(kSearchStartDelayMs);
  } else if (currentScreen_ == Screen::DowngradeQuestion) {
    display(Screen::UpdateQuestion);
  } else if (currentScreen_ == Screen::UpdateQuestion) {
    display(Screen::SearchingBeforeWriting);
    driver_->startSearch(kSearchStartDelayMs);
  } else if (isFinalScreen(currentScreen_)) {
    close();
  } else if (offersRetry(currentScreen_)) {
    display(Screen::ConnectionInstructions);
  }
}

void MainWindow::onRejectClicked() {
  // Leaving from a question: the radio is told it is no longer being updated.
  if (currentScreen_ == Screen::DowngradeQuestion || currentScreen_ == Screen::UpdateQuestion)
    driver_->decline();
  close();
}

void MainWindow::tick() {
  driver_->tick();
  showProgress();
  acceptButton_->setEnabled(takesStart());
}

std::string MainWindow::writingCaption(int barPosition, const std::string& title) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%% - ", barPosition * 100 / 255);
  return percent + title;
}

void MainWindow::showProgress() {
  const UpdateSequencer& sequencer = driver_->sequencer();
  progressBar_->setPosition(sequencer.progress());
  const std::string caption = sequencer.isWriting() ? writingCaption(progressBar_->position(), title_) : title_;
  const QString text = QString::fromLatin1(caption.c_str());
  if (windowTitle() != text) setWindowTitle(text);
}

void MainWindow::display(Screen screen, bool beep) {
  currentScreen_ = screen;
  if (beep) platform::beep();
  const std::string minutes = driver_->minutesText();
  // A screen reader names the bar after the processor being written.
  progressBar_->setAccessibleName(QString::fromLatin1(writtenProcessorName(screen)));
  showAnnouncedScreen(messageText_, acceptButton_, rejectButton_, progressBar_,
                      screen == Screen::UpdateQuestion ? &minutes : nullptr, buttonRects_, screen);
}
