#pragma once

#include <string>

// An error the serial layer cannot go on from: a caller broke a rule that
// every caller must keep (an index outside a byte queue). The program
// decides how the user hears of it; the process ends either way.

// Called with the text before the process ends.
using FatalErrorHandler = void (*)(const std::string& text);

// Installed once by the program, before any serial object is used. nullptr
// restores the default, which writes the text to standard error.
void setFatalErrorHandler(FatalErrorHandler handler);

// Hands the text to the handler and, once it returns, aborts the process.
[[noreturn]] void fatalError(const std::string& text);
