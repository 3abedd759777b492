#pragma once

#include "app/clsEnviron.h"
#include "text/clsGTex.h"

#include <span>

// The program from start to end: ends at once when another copy runs, hands
// the catalogue its lines, refuses to go on with an unusable catalogue,
// creates the windows and runs the message loop. Returns the exit code, 0 in
// every case. The program passes OvlLines; tests pass damaged text.
int programEntry(int argc, char** argv, clsEnviron& environment, clsGTex& text,
                 std::span<const char* const> lines);
