#pragma once

#include "app/clsEnviron.h"
#include "text/clsGTex.h"

#include <functional>
#include <span>

class TForm1;
class TFormOpening;

// Called once both windows exist, before the message loop runs.
using WindowsCreated = std::function<void(TFormOpening& caution, TForm1& mainForm)>;

// The program from start to end: ends at once when another copy runs, hands
// the catalogue its lines, refuses to go on with an unusable catalogue,
// creates the windows and runs the message loop. Returns the exit code, 0 in
// every case. The program passes OvlLines; tests pass damaged text. The
// program passes no `windowsCreated`; the demo uses it to walk the windows.
int programEntry(int argc, char** argv, clsEnviron& environment, clsGTex& text,
                 std::span<const char* const> lines, const WindowsCreated& windowsCreated = {});
