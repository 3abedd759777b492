#pragma once

#include "update/AppEnvironment.h"
#include "text/TextCatalogue.h"

#include <functional>
#include <span>

class MainWindow;
class CautionWindow;

// Wires the two windows, which know nothing of each other: agreeing to the
// caution shows the main window, the caution window may close only while the
// main window may, and the main window's end closes the caution window and so
// ends the program.
void connectWindows(CautionWindow& caution, MainWindow& mainWindow);

// Called once both windows exist, before the message loop runs.
using WindowsCreated = std::function<void(CautionWindow& caution, MainWindow& mainWindow)>;

// The program from start to end: ends at once when another copy runs, has
// the serial layer's fatal errors shown in the program's error box, hands
// the catalogue its lines, refuses to go on with an unusable catalogue,
// creates the windows and runs the message loop. Returns the exit code, 0 in
// every case. The program passes kBuiltInCatalogue; tests pass damaged text. The
// program passes no `windowsCreated`; the demo uses it to walk the windows.
int programEntry(int argc, char** argv, AppEnvironment& environment, TextCatalogue& text,
                 std::span<const char* const> lines, const WindowsCreated& windowsCreated = {});
