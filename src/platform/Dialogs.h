#pragma once

#include <functional>
#include <string>

// The error box and the warning beep. Tests install a handler so that no
// dialog ever waits for a click and what would have been shown can be checked.
namespace platform {

using ErrorBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;
using BeepHandler = std::function<void()>;

// Shows a modal error box with a single OK button and returns when it is closed.
// Without an application object (command-line tools) the text goes to stderr.
void showErrorBox(const std::string& text, const std::string& caption);

// The failure beep; best effort.
void beep();

// Replace the box or the beep (an empty function restores the real one).
void setErrorBoxHandler(ErrorBoxHandler handler);
void setBeepHandler(BeepHandler handler);

}  // namespace platform
