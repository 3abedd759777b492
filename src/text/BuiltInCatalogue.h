#pragma once

// The built-in catalogue text that start-up hands to the catalogue.
inline constexpr int kBuiltInLineCount = 157;
extern const char* const kBuiltInCatalogue[kBuiltInLineCount];
