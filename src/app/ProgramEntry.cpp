#include "app/ProgramEntry.h"

#include "app/MainWindow.h"
#include "app/CautionWindow.h"
#include "platform/Dialogs.h"
#include "serial/FatalError.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr const char* kFatalCatalogueText =
    "Fatal error !\nCannot open OVL file.\nInstall this application again !";

// Caption of the program's own boxes: the program file's name, no directory.
std::string programFileName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().toStdString();
}

// A fatal error of the serial layer reaches the user as the program's own box.
void showFatalErrorBox(const std::string& text) { platform::showErrorBox(text, programFileName()); }

}  // namespace

void connectWindows(CautionWindow& caution, MainWindow& mainWindow) {
  QObject::connect(&caution, &CautionWindow::agreed, &mainWindow, &MainWindow::show);
  QObject::connect(&mainWindow, &MainWindow::closed, &caution, &CautionWindow::close);
  // The main window may go first (a test, the end of the program): then
  // nothing holds the caution window back.
  caution.setCloseGuard([window = QPointer<MainWindow>(&mainWindow)] { return window.isNull() || window->mayClose(); });
}

int programEntry(int argc, char** argv, AppEnvironment& environment, TextCatalogue& text,
                 std::span<const char* const> lines, const WindowsCreated& windowsCreated) {
  // The first window opens in its normal state whatever the launcher asked
  // for: the program takes no arguments, so the toolkit gets none either.
  static char defaultName[] = "zr5310-firmup";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : defaultName, nullptr};
  int qtArgc = 1;

  // A second copy ends before it touches the display, so it shows nothing;
  // a lock that could not be made at all is told on the terminal.
  if (environment.isFirstInstance() == 0) {
    if (!environment.lockProblem().empty()) std::fprintf(stderr, "%s\n", environment.lockProblem().c_str());
    return 0;
  }

  // Made here rather than with the windows: the fatal boxes need it.
  QApplication application(qtArgc, qtArgv);
  setFatalErrorHandler(&showFatalErrorBox);

  text.setLines(lines);
  if (text.getText("Sys_Ovl", 0) != "OVL") {
    platform::showErrorBox(kFatalCatalogueText, programFileName());
    return 0;
  }

  try {
    // The caution window comes first: the program lives as long as it does.
    CautionWindow caution;
    MainWindow mainWindow(environment, text);
    connectWindows(caution, mainWindow);
    QObject::connect(&caution, &CautionWindow::closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    if (windowsCreated) windowsCreated(caution, mainWindow);
    caution.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    platform::showErrorBox(error.what(), programFileName());
  } catch (...) {
    platform::showErrorBox("An unexpected error ended the program.", programFileName());
  }
  return 0;
}
