/*
 * Checks screenForEvent, which maps a sequencer event and the processor it reports to the screen
 * to show, whether to beep, and whether to search for the radio again. One table lists the
 * expected reaction for each case, and a single test walks it. The cases cover every named target
 * for each per-processor failure, numbers that are no named event, and processor values outside
 * the named ones, so that the fallbacks are fixed too.
 */
#include <gtest/gtest.h>

#include "update/EventScreen.h"

namespace {

// No screen is named for the event.
constexpr std::optional<Screen> kNone = std::nullopt;

struct Case {
  // Numbers such as Event{1}, Event{10}, Event{26}, Event{-3} and Event{1000} are expected to give
  // no screen, no beep and no search.
  Event event;
  // For per-processor failures, Processor::None, Processor::Refused and Processor{6} all fall back
  // to the main CPU's screen. Writing events choose their screen by the event, even when None is
  // reported.
  Processor target;
  // Finished gives NotNeeded with no processor, Completed with a named one, and no screen when the
  // processor is Refused.
  std::optional<Screen> screen;
  // In the table, every case that names a failure or no-answer screen beeps, while writing,
  // question and finishing screens do not.
  bool beep;
  // Only ReconnectNeeded asks for a new search, and it names no screen.
  bool searchAgain;
};

// The event table the tick follows, with the per-target screens checked for
// every target the sequencer reports, and numbers that are no event or no
// processor.
const Case kCases[] = {
    {Event::None, Processor::None, kNone, false, false},
    {Event{1}, Processor::MainCpu, kNone, false, false},
    {Event{2}, Processor::MainCpu, kNone, false, false},
    {Event::PortOpenFailed, Processor::MainCpu, Screen::PortOpenFailed, true, false},
    {Event::PortOpenFailed, Processor::None, Screen::PortOpenFailed, true, false},
    // Update of one processor failed: one screen per processor.
    {Event::NoBootAnswer, Processor::None, Screen::UpdateFailedMainCpu, true, false},
    {Event::NoBootAnswer, Processor::MainCpu, Screen::UpdateFailedMainCpu, true, false},
    {Event::NoBootAnswer, Processor::ControllerCpu, Screen::UpdateFailedControllerCpu, true, false},
    {Event::NoBootAnswer, Processor::SubCpu, Screen::UpdateFailedSubCpu, true, false},
    {Event::NoBootAnswer, Processor::DvDsp, Screen::UpdateFailedDvDsp, true, false},
    {Event::NoBootAnswer, Processor::IfDsp, Screen::UpdateFailedIfDsp, true, false},
    {Event::NoBootAnswer, Processor::Refused, Screen::UpdateFailedMainCpu, true, false},
    {Event::LinkTestFailed, Processor::ControllerCpu, Screen::UpdateFailedControllerCpu, true, false},
    {Event::LoaderFailed, Processor::MainCpu, Screen::UpdateFailedMainCpu, true, false},
    {Event::LoaderFailed, Processor::IfDsp, Screen::UpdateFailedIfDsp, true, false},
    {Event::WriteSetupFailed, Processor::SubCpu, Screen::UpdateFailedSubCpu, true, false},
    {Event::WriteFailed, Processor::DvDsp, Screen::UpdateFailedDvDsp, true, false},
    {Event::ModelNoAnswer, Processor::IfDsp, Screen::UpdateFailedIfDsp, true, false},
    {Event::VersionNoAnswer, Processor::ControllerCpu, Screen::UpdateFailedControllerCpu, true, false},
    {Event::VersionNoAnswer, Processor{6}, Screen::UpdateFailedMainCpu, true, false},
    // No answer from the radio.
    {Event::NoVersionBlock, Processor::None, Screen::NoAnswer, true, false},
    {Event::NoVersionBlock, Processor::SubCpu, Screen::NoAnswer, true, false},
    {Event::LinkError, Processor::DvDsp, Screen::NoAnswer, true, false},
    {Event{10}, Processor::MainCpu, kNone, false, false},
    {Event{11}, Processor::MainCpu, kNone, false, false},
    // Transfer of one processor failed: one screen per processor.
    {Event::BadVersionBlock, Processor::None, Screen::TransferFailedMainCpu, true, false},
    {Event::BadVersionBlock, Processor::MainCpu, Screen::TransferFailedMainCpu, true, false},
    {Event::BadVersionBlock, Processor::ControllerCpu, Screen::TransferFailedControllerCpu, true, false},
    {Event::BadVersionBlock, Processor::SubCpu, Screen::TransferFailedSubCpu, true, false},
    {Event::BadVersionBlock, Processor::DvDsp, Screen::TransferFailedDvDsp, true, false},
    {Event::BadVersionBlock, Processor::IfDsp, Screen::TransferFailedIfDsp, true, false},
    {Event::BadVersionBlock, Processor::Refused, Screen::TransferFailedMainCpu, true, false},
    {Event::CannotUpdate, Processor::Refused, Screen::CannotUpdate, true, false},
    // Writing begins: one screen per processor, whatever the target says.
    {Event::WritingMainCpu, Processor::MainCpu, Screen::WritingMainCpu, false, false},
    {Event::WritingControllerCpu, Processor::ControllerCpu, Screen::WritingControllerCpu, false, false},
    {Event::WritingSubCpu, Processor::SubCpu, Screen::WritingSubCpu, false, false},
    {Event::WritingDvDsp, Processor::DvDsp, Screen::WritingDvDsp, false, false},
    {Event::WritingIfDsp, Processor::IfDsp, Screen::WritingIfDsp, false, false},
    {Event::WritingMainCpu, Processor::None, Screen::WritingMainCpu, false, false},
    {Event::ConfirmUpdate, Processor::None, Screen::UpdateQuestion, false, false},
    {Event::ConfirmDowngrade, Processor::None, Screen::DowngradeQuestion, false, false},
    {Event::ReconnectNeeded, Processor::MainCpu, kNone, false, true},
    {Event::ReconnectNeeded, Processor::DvDsp, kNone, false, true},
    {Event::Finished, Processor::None, Screen::NotNeeded, false, false},
    {Event::Finished, Processor::MainCpu, Screen::Completed, false, false},
    {Event::Finished, Processor::IfDsp, Screen::Completed, false, false},
    {Event::Finished, Processor::Refused, kNone, false, false},
    {Event{26}, Processor::MainCpu, kNone, false, false},
    {Event{-3}, Processor::MainCpu, kNone, false, false},
    {Event{1000}, Processor::MainCpu, kNone, false, false},
};

TEST(EventScreen, EachEventHasItsScreenBeepAndSearch) {
  for (const Case& c : kCases) {
    // Each failure is tagged with its event and processor, so one failing case among many is easy
    // to find.
    SCOPED_TRACE(::testing::Message() << c.event << " " << c.target);
    const EventScreen reaction = screenForEvent(c.event, c.target);
    // The values compared are optionals, so a kNone case passes only when no screen is returned at
    // all.
    EXPECT_EQ(reaction.screen, c.screen);
    EXPECT_EQ(reaction.beep, c.beep);
    EXPECT_EQ(reaction.searchAgain, c.searchAgain);
  }
}

}  // namespace
