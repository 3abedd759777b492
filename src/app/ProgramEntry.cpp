#include "app/ProgramEntry.h"

#include "app/CatalogueNumber.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>

#include <exception>
#include <memory>
#include <string>

namespace {

constexpr const char* kFatalCatalogueText =
    "Fatal error !\nCannot open OVL file.\nInstall this application again !";

// Caption of the program's own boxes: the program file's name, no directory.
std::string programFileName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().toStdString();
}

// Stands in for the caution window and the main window until they exist.
// The window created first is the one the loop runs for: closing it ends the program.
std::unique_ptr<QWidget> createWindows(clsGTex& text) {
  auto window = std::make_unique<QLabel>(
      QStringLiteral("The update windows are not part of this build yet."));
  window->setAlignment(Qt::AlignCenter);
  window->setWindowTitle(QString::fromLocal8Bit(text.GetText("Sys_AppTitle", 0)));
  window->resize(catalogueNumber(text, "Sys_Form_Size", 0), catalogueNumber(text, "Sys_Form_Size", 1));
  return window;
}

}  // namespace

int programEntry(int argc, char** argv, clsEnviron& environment, clsGTex& text,
                 std::span<const char* const> lines) {
  // The first window opens in its normal state whatever the launcher asked
  // for: the program takes no arguments, so the toolkit gets none either.
  static char defaultName[] = "zr5310-firmup";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : defaultName, nullptr};
  int qtArgc = 1;

  // A second copy ends before it touches the display, so it shows nothing.
  if (environment.IsFirstInstance() == 0) return 0;

  // Made here rather than with the windows: the fatal box below needs it.
  QApplication application(qtArgc, qtArgv);

  text.SetLines(lines);
  if (text.GetText("Sys_Ovl", 0) != "OVL") {
    platform::showErrorBox(kFatalCatalogueText, programFileName());
    return 0;
  }

  try {
    const std::unique_ptr<QWidget> firstWindow = createWindows(text);
    firstWindow->show();
    QApplication::exec();
  } catch (const std::exception& error) {
    platform::showErrorBox(error.what(), programFileName());
  } catch (...) {
    platform::showErrorBox("An unexpected error ended the program.", programFileName());
  }
  return 0;
}
