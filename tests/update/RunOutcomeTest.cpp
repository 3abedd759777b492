/*
 * Checks the mapping from a run's last event and processor to a RunOutcome. An outcome exists only
 * for events that end a run. Its screen and beep must match the event-to-screen table, and its
 * kind must follow the event. Outcomes that come from the search or the user rather than from an
 * event must have their own screens, or none, with a beep only where a screen is shown.
 */
#include <gtest/gtest.h>

#include "update/RunOutcome.h"

namespace {

using Kind = RunOutcome::Kind;

// Covers the five processors plus None and Refused, so the mapping is checked for every target a
// run can end with.
constexpr Processor kTargets[] = {Processor::None,  Processor::MainCpu, Processor::ControllerCpu,
                                  Processor::SubCpu, Processor::DvDsp,  Processor::IfDsp,
                                  Processor::Refused};

// The record the sequencer keeps with a failure event.
FailureRecord recordOf(Event event, Processor target) {
  FailureRecord failure;
  failure.event = event;
  failure.processor = target;
  return failure;
}

// Every event that ends a run ends it on the screen the event-to-screen
// table gives that event, with its beep; every other event ends nothing.
TEST(RunOutcome, EndsOnTheScreenOfTheEventThatEndedTheRun) {
  // Runs from -1 to 27 so that codes outside the named events are covered as well.
  for (int32_t code = -1; code <= 27; ++code) {
    for (const Processor target : kTargets) {
      const Event event{code};
      SCOPED_TRACE(::testing::Message() << event << " " << target);
      const std::optional<RunOutcome> outcome = outcomeOfEvent(event, target, recordOf(event, target));
      const bool named = code != 10 && code != 11;  // numbers among the failures without an event
      // Finished with a Refused target ends nothing here, so a refused radio's run ends on its
      // CannotUpdate.
      const bool ends =
          (isFailureEvent(event) && named) || (event == Event::Finished && target != Processor::Refused);
      ASSERT_EQ(outcome.has_value(), ends);
      if (!outcome) continue;
      const EventScreen byEvent = screenForEvent(event, target);
      // The screen derived from the outcome must match the screen the event table gives, so both
      // paths show the same window.
      const EventScreen byOutcome = screenForOutcome(*outcome);
      ASSERT_TRUE(byOutcome.screen);
      EXPECT_EQ(byOutcome.screen, byEvent.screen);
      EXPECT_EQ(byOutcome.beep, byEvent.beep);
      EXPECT_FALSE(byOutcome.searchAgain);
      // Only failure events carry a failure record into the outcome.
      EXPECT_EQ(outcome->failure.has_value(), isFailureEvent(event));
    }
  }
}

TEST(RunOutcome, KindFollowsTheEvent) {
  // Finished with None, where nothing was written, gives NotNeeded; with a processor it gives
  // Completed. CannotUpdate and BadVersionBlock both map to Kind::CannotUpdate.
  const std::tuple<Event, Processor, Kind> cases[] = {
      {Event::PortOpenFailed, Processor::None, Kind::PortNotOpened},
      {Event::CannotUpdate, Processor::MainCpu, Kind::CannotUpdate},
      {Event::CannotUpdate, Processor::Refused, Kind::CannotUpdate},
      {Event::BadVersionBlock, Processor::SubCpu, Kind::CannotUpdate},
      {Event::NoVersionBlock, Processor::None, Kind::Failed},
      {Event::LinkError, Processor::None, Kind::Failed},
      {Event::WriteFailed, Processor::IfDsp, Kind::Failed},
      {Event::LoaderFailed, Processor::IfDsp, Kind::Failed},
      {Event::Finished, Processor::None, Kind::NotNeeded},
      {Event::Finished, Processor::IfDsp, Kind::Completed},
  };
  for (const auto& [event, target, kind] : cases) {
    SCOPED_TRACE(::testing::Message() << event << " " << target);
    const std::optional<RunOutcome> outcome = outcomeOfEvent(event, target, recordOf(event, target));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, kind) << outcomeName(outcome->kind);
  }
}

// The outcomes of the search and of the user, which no event brings.
TEST(RunOutcome, SearchAndUserOutcomesHaveTheirScreens) {
  // Declined and Interrupted show no screen.
  const std::pair<Kind, std::optional<Screen>> cases[] = {
      {Kind::RadioNotFound, Screen::RadioNotFound},
      {Kind::RadioDidNotReturn, Screen::RadioNotFound},
      {Kind::SeveralRadios, Screen::SeveralRadios},
      {Kind::PortNotOpened, Screen::PortOpenFailed},
      {Kind::Declined, std::nullopt},
      {Kind::Interrupted, std::nullopt},
  };
  for (const auto& [kind, screen] : cases) {
    SCOPED_TRACE(outcomeName(kind));
    const EventScreen shown = screenForOutcome({kind, std::nullopt});
    EXPECT_EQ(shown.screen, screen);
    // A beep comes exactly when there is a screen.
    EXPECT_EQ(shown.beep, screen.has_value());
  }
}

}  // namespace
