/*
 * Shows the error in Qt's critical message box over the active window, reading both texts in the
 * local 8-bit encoding, and beeps through Qt.
 */
#include "platform/gui/SystemDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace platform {

void showSystemErrorBox(const std::string& text, const std::string& caption) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromLocal8Bit(caption),
                        QString::fromLocal8Bit(text), QMessageBox::Ok);
}

void systemBeep() { QApplication::beep(); }

}  // namespace platform
