/*
 * Table-driven check of screenForEvent: for each pair of event and target processor, the screen it
 * shows, whether it beeps and whether it asks to search again. The rows cover every processor the
 * sequencer reports, plus Refused and None as targets, and numbers cast to Event or Processor that
 * name no listed value.
 */
#include <gtest/gtest.h>

#include "app/EventScreen.h"

namespace {

// No screen is shown for the event.
constexpr int kNone = EventScreen::kNoScreen;

struct Case {
  Event event;
  // For a failure the target picks the screen, in the order MainCpu, ControllerCpu, SubCpu, DvDsp,
  // IfDsp: NoBootAnswer with DvDsp gives 23 + 3 = 26, BadVersionBlock with DvDsp gives 18 + 3 =
  // 21. None, Refused and Processor{6} get the MainCpu screen.
  Processor target;
  // Writing events pick screens 6 to 10 by the event alone; Finished gives 12 with no target, 11
  // with a processor and no screen when Refused.
  int screen;
  // In this table every row that beeps shows a failure screen from 15 to 27, and no other row
  // beeps.
  bool beep;
  // Only ReconnectNeeded sets this, and it shows no screen.
  bool searchAgain;
};

// The event table the tick follows, with the per-target screens checked for
// every target the sequencer reports, and numbers that are no event or no
// processor.
const Case kCases[] = {
    {Event::None, Processor::None, kNone, false, false},
    {Event{1}, Processor::MainCpu, kNone, false, false},
    {Event{2}, Processor::MainCpu, kNone, false, false},
    {Event::PortOpenFailed, Processor::MainCpu, 15, true, false},
    {Event::PortOpenFailed, Processor::None, 15, true, false},
    // Update of one processor failed: screens 23..27.
    {Event::NoBootAnswer, Processor::None, 23, true, false},
    {Event::NoBootAnswer, Processor::MainCpu, 23, true, false},
    {Event::NoBootAnswer, Processor::ControllerCpu, 24, true, false},
    {Event::NoBootAnswer, Processor::SubCpu, 25, true, false},
    {Event::NoBootAnswer, Processor::DvDsp, 26, true, false},
    {Event::NoBootAnswer, Processor::IfDsp, 27, true, false},
    {Event::NoBootAnswer, Processor::Refused, 23, true, false},
    {Event::LinkTestFailed, Processor::ControllerCpu, 24, true, false},
    {Event::LoaderFailed, Processor::MainCpu, 23, true, false},
    {Event::LoaderFailed, Processor::IfDsp, 27, true, false},
    {Event::WriteSetupFailed, Processor::SubCpu, 25, true, false},
    {Event::WriteFailed, Processor::DvDsp, 26, true, false},
    {Event::ModelNoAnswer, Processor::IfDsp, 27, true, false},
    {Event::VersionNoAnswer, Processor::ControllerCpu, 24, true, false},
    {Event::VersionNoAnswer, Processor{6}, 23, true, false},
    // No answer from the radio.
    {Event::NoVersionBlock, Processor::None, 16, true, false},
    {Event::NoVersionBlock, Processor::SubCpu, 16, true, false},
    {Event::LinkError, Processor::DvDsp, 16, true, false},
    {Event{10}, Processor::MainCpu, kNone, false, false},
    {Event{11}, Processor::MainCpu, kNone, false, false},
    // Transfer of one processor failed: screens 18..22.
    {Event::BadVersionBlock, Processor::None, 18, true, false},
    {Event::BadVersionBlock, Processor::MainCpu, 18, true, false},
    {Event::BadVersionBlock, Processor::ControllerCpu, 19, true, false},
    {Event::BadVersionBlock, Processor::SubCpu, 20, true, false},
    {Event::BadVersionBlock, Processor::DvDsp, 21, true, false},
    {Event::BadVersionBlock, Processor::IfDsp, 22, true, false},
    {Event::BadVersionBlock, Processor::Refused, 18, true, false},
    {Event::CannotUpdate, Processor::Refused, 17, true, false},
    // Writing begins: screens 6..10, whatever the target says.
    {Event::WritingMainCpu, Processor::MainCpu, 6, false, false},
    {Event::WritingControllerCpu, Processor::ControllerCpu, 7, false, false},
    {Event::WritingSubCpu, Processor::SubCpu, 8, false, false},
    {Event::WritingDvDsp, Processor::DvDsp, 9, false, false},
    {Event::WritingIfDsp, Processor::IfDsp, 10, false, false},
    {Event::WritingMainCpu, Processor::None, 6, false, false},
    {Event::ConfirmUpdate, Processor::None, 4, false, false},
    {Event::ConfirmDowngrade, Processor::None, 3, false, false},
    {Event::ReconnectNeeded, Processor::MainCpu, kNone, false, true},
    {Event::ReconnectNeeded, Processor::DvDsp, kNone, false, true},
    {Event::Finished, Processor::None, 12, false, false},
    {Event::Finished, Processor::MainCpu, 11, false, false},
    {Event::Finished, Processor::IfDsp, 11, false, false},
    {Event::Finished, Processor::Refused, kNone, false, false},
    {Event{26}, Processor::MainCpu, kNone, false, false},
    {Event{-3}, Processor::MainCpu, kNone, false, false},
    {Event{1000}, Processor::MainCpu, kNone, false, false},
};

TEST(EventScreen, EachEventHasItsScreenBeepAndSearch) {
  for (const Case& c : kCases) {
    // The trace streams the event and the target, so a failing row is named in the output.
    SCOPED_TRACE(::testing::Message() << c.event << " " << c.target);
    // Every row is asked on its own, with just its event and target.
    const EventScreen reaction = screenForEvent(c.event, c.target);
    EXPECT_EQ(reaction.screen, c.screen);
    EXPECT_EQ(reaction.beep, c.beep);
    EXPECT_EQ(reaction.searchAgain, c.searchAgain);
  }
}

}  // namespace
