/*
 * Sends error boxes and beeps to a handler a test has set, else to the system's own when a widget
 * application runs; otherwise an error is printed to stderr as caption: text and a beep is
 * dropped.
 */
#include "platform/Dialogs.h"

#include <QApplication>

#include <cstdio>
#include <utility>

#include "platform/gui/SystemDialogs.h"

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
  // A console QCoreApplication, or no application at all, casts to null here.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  showSystemErrorBox(text, caption);
}

void beep() {
  if (beepHandler()) {
    beepHandler()();
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) systemBeep();
}

void setErrorBoxHandler(ErrorBoxHandler handler) { errorBoxHandler() = std::move(handler); }
void setBeepHandler(BeepHandler handler) { beepHandler() = std::move(handler); }

}  // namespace platform
