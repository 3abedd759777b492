#include <gtest/gtest.h>

#include <string>

#include "app/EventScreen.h"

namespace {

constexpr int kNone = EventScreen::kNoScreen;

struct Case {
  int event;
  int target;
  int screen;
  bool beep;
  bool searchAgain;
};

// The event table the tick follows, with the per-target screens checked for
// every target number the sequencer reports.
const Case kCases[] = {
    {0, 0, kNone, false, false},   {1, 1, kNone, false, false},   {2, 1, kNone, false, false},
    {3, 1, 15, true, false},       {3, 0, 15, true, false},
    // Update of one processor failed: screens 23..27.
    {4, 0, 23, true, false},       {4, 1, 23, true, false},       {4, 2, 24, true, false},
    {4, 3, 25, true, false},       {4, 4, 26, true, false},       {4, 5, 27, true, false},
    {4, 7, 23, true, false},       {6, 2, 24, true, false},       {7, 1, 23, true, false},
    {7, 5, 27, true, false},       {8, 3, 25, true, false},       {9, 4, 26, true, false},
    {13, 5, 27, true, false},      {15, 2, 24, true, false},      {15, 6, 23, true, false},
    // No answer from the radio.
    {5, 0, 16, true, false},       {5, 3, 16, true, false},       {12, 4, 16, true, false},
    {10, 1, kNone, false, false},  {11, 1, kNone, false, false},
    // Transfer of one processor failed: screens 18..22.
    {14, 0, 18, true, false},      {14, 1, 18, true, false},      {14, 2, 19, true, false},
    {14, 3, 20, true, false},      {14, 4, 21, true, false},      {14, 5, 22, true, false},
    {14, 7, 18, true, false},
    {16, 7, 17, true, false},
    // Writing begins: screens 6..10, whatever the target says.
    {17, 1, 6, false, false},      {18, 2, 7, false, false},      {19, 3, 8, false, false},
    {20, 4, 9, false, false},      {21, 5, 10, false, false},     {17, 0, 6, false, false},
    {22, 0, 4, false, false},      {23, 0, 3, false, false},
    {24, 1, kNone, false, true},   {24, 4, kNone, false, true},
    {25, 0, 12, false, false},     {25, 1, 11, false, false},     {25, 5, 11, false, false},
    {25, 7, kNone, false, false},
    {26, 1, kNone, false, false},  {-3, 1, kNone, false, false},  {1000, 1, kNone, false, false},
};

TEST(EventScreen, EachEventHasItsScreenBeepAndSearch) {
  for (const Case& c : kCases) {
    SCOPED_TRACE("event " + std::to_string(c.event) + " target " + std::to_string(c.target));
    const EventScreen reaction = screenForEvent(c.event, c.target);
    EXPECT_EQ(reaction.screen, c.screen);
    EXPECT_EQ(reaction.beep, c.beep);
    EXPECT_EQ(reaction.searchAgain, c.searchAgain);
  }
}

}  // namespace
