#include "ui/UiTestApp.h"

#include <QApplication>
#include <QByteArray>

QApplication& uiTestApp() {
  static int argc = 1;
  static char name[] = "ui-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}
