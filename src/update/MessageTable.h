#pragma once

#include <cstdint>

#include "update/Screen.h"

// The fixed texts of every message the user reads during an update: 76
// coloured lines and 28 screens, each screen a run of consecutive lines with
// two button captions and three visibility flags. Only the Screen is passed
// around the program.

// Colour values: red in the low byte, then green, then blue.
inline constexpr std::uint32_t kLineRed = 0x0000FF;
inline constexpr std::uint32_t kLineBlack = 0x000000;

struct MessageLine {
  std::uint32_t colour;
  const char* text;
};

struct ScreenRow {
  std::int32_t firstLine;
  std::int32_t lastLine;  // inclusive
  const char* firstCaption;
  const char* secondCaption;
  std::uint8_t firstVisible;
  std::uint8_t secondVisible;
  std::uint8_t barVisible;
};

inline constexpr int kMessageLineCount = 76;

extern const MessageLine kMessageLines[kMessageLineCount];
extern const ScreenRow kMessageScreens[kScreenCount];

// The row of a screen within the table (isScreen).
inline const ScreenRow& screenRow(Screen s) { return kMessageScreens[static_cast<int32_t>(s)]; }
