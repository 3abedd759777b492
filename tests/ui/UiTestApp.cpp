#include "ui/UiTestApp.h"

#include <QApplication>
#include <QByteArray>

QApplication& uiTestApp() {
  static int argc = 1;
  static char name[] = "ui-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own globals may already be gone, and a
  // window test has nothing to clean up after its last case.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
