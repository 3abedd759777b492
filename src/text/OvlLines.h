#pragma once

// The built-in catalogue text that start-up hands to the catalogue.
inline constexpr int kOvlLineCount = 157;
extern const char* const OvlLines[kOvlLineCount];
