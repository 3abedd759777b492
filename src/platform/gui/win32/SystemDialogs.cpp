#include "platform/gui/SystemDialogs.h"

#include <windows.h>

#include <QApplication>
#include <QWidget>

namespace platform {
namespace {

// The box belongs to the program's active window, so that it stays in front
// of it and the window waits for it.
HWND ownerWindow() {
  const QWidget* window = QApplication::activeWindow();
  return window != nullptr ? reinterpret_cast<HWND>(window->winId()) : nullptr;
}

}  // namespace

void showSystemErrorBox(const std::string& text, const std::string& caption) {
  MessageBoxA(ownerWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void systemBeep() { MessageBeep(MB_ICONERROR); }

}  // namespace platform
