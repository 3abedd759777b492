#pragma once

#include <string>

// The system's own error box and beep behind Dialogs.h; each system defines
// them. Both are called only with an application object running.
namespace platform {

void showSystemErrorBox(const std::string& text, const std::string& caption);
void systemBeep();

}  // namespace platform
