#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <utility>

namespace platform {
namespace {

ErrorBoxHandler& errorBoxHandler() {
  static ErrorBoxHandler handler;
  return handler;
}

BeepHandler& beepHandler() {
  static BeepHandler handler;
  return handler;
}

}  // namespace

void showErrorBox(const std::string& text, const std::string& caption) {
  if (errorBoxHandler()) {
    errorBoxHandler()(text, caption);
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QString::fromLocal8Bit(caption),
                        QString::fromLocal8Bit(text), QMessageBox::Ok);
}

void beep() {
  if (beepHandler()) {
    beepHandler()();
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

void setErrorBoxHandler(ErrorBoxHandler handler) { errorBoxHandler() = std::move(handler); }
void setBeepHandler(BeepHandler handler) { beepHandler() = std::move(handler); }

}  // namespace platform
