/*
 * Checks the screen helpers against the screen table's captions, the per-processor screen mapping,
 * and how screens print by name or number.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "update/MessageTable.h"
#include "update/Screen.h"

namespace {

// The window's buttons follow from these questions; they must agree with
// the captions the screen table gives every screen.
TEST(Screen, RetryAndFinalScreensAgreeWithTheirCaptions) {
  // Covers every screen number from 0 up to kScreenCount minus one.
  for (int number = 0; number < kScreenCount; ++number) {
    const Screen screen{number};
    SCOPED_TRACE(::testing::Message() << screen);
    const ScreenRow& row = screenRow(screen);
    // Retry is offered exactly where the first caption reads "Retry".
    EXPECT_EQ(offersRetry(screen), std::string(row.firstCaption) == "Retry");
    // A final screen is one whose first caption is "OK" and whose second button is hidden.
    EXPECT_EQ(isFinalScreen(screen), std::string(row.firstCaption) == "OK" && row.secondVisible == 0);
    EXPECT_EQ(isWritingScreen(screen), row.barVisible != 0 && row.firstVisible == 0 && row.firstLine != 21);
  }
}

TEST(Screen, PerProcessorScreensFollowTheUpdateOrder) {
  EXPECT_EQ(perProcessor(Screen::WritingMainCpu, Processor::DvDsp), Screen::WritingDvDsp);
  EXPECT_EQ(perProcessor(Screen::TransferFailedMainCpu, Processor::IfDsp), Screen::TransferFailedIfDsp);
  EXPECT_EQ(perProcessor(Screen::UpdateFailedMainCpu, Processor::ControllerCpu),
            Screen::UpdateFailedControllerCpu);
  // Any target outside the five processors, including the raw value 6, leaves the MAIN CPU screen
  // unchanged.
  for (const Processor other : {Processor::None, Processor::Refused, Processor{6}})
    EXPECT_EQ(perProcessor(Screen::UpdateFailedMainCpu, other), Screen::UpdateFailedMainCpu);
}

TEST(Screen, NamesAndNumbersPrint) {
  std::ostringstream out;
  // Numbers without a name print as Screen(n), including ones out of range.
  out << Screen::RadioNotFound << " " << Screen{28} << " " << Screen{-1};
  EXPECT_EQ(out.str(), "Screen::RadioNotFound Screen(28) Screen(-1)");
  EXPECT_EQ(screenName(Screen::Caution), std::string("Caution"));
  // kScreenCount lies past the last screen, so it has no name.
  EXPECT_EQ(screenName(Screen{kScreenCount}), nullptr);
}

}  // namespace
