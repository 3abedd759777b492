#pragma once

#include "text/TextCatalogue.h"

#include <string_view>

// A catalogue line read as a decimal integer (window sizes). Text that is not
// wholly a number throws std::runtime_error naming the line; the entry
// routine shows it and ends the program, as a damaged built-in text must.
int catalogueNumber(TextCatalogue& text, std::string_view key, int index);
