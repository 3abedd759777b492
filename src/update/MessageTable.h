#pragma once

#include <cstdint>

// The fixed texts of every message the user reads during an update: 76
// coloured lines and 28 screens, each screen a run of consecutive lines with
// two button captions and three visibility flags. Only the screen number is
// passed around the program.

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
inline constexpr int kMessageScreenCount = 28;

extern const MessageLine kMessageLines[kMessageLineCount];
extern const ScreenRow kMessageScreens[kMessageScreenCount];
