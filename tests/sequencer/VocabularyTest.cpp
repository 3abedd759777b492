/*
 * Fixes the numbers, printed names and kinds of the Event, Processor and SequencerState values, so
 * that renumbering or renaming any of them fails here. Each test walks a table and compares the
 * cast number, the operator<< text and the classifying functions. Values without a name print as
 * the type name with the number in parentheses. Writing events and processors map both ways, in
 * the order of kProcessors.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sequencer/Event.h"
#include "sequencer/Processor.h"
#include "sequencer/SequencerState.h"

namespace {

// The text comes from operator<<, so these tests check the stream operator declared for each type.
template <typename T>
std::string Printed(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The numbers are what the windows and earlier versions of the program
// know the events by.
struct EventCase {
  Event event;
  int32_t number;
  const char* printed;
  // What isFailureEvent must return for this event.
  bool failure;
  // What isWritingEvent must return for this event.
  bool writing;
};

// Event{26}, one past Finished, checks the form printed for an unnamed value, and that such a
// value is of neither kind.
const EventCase kEvents[] = {
    {Event::None, 0, "Event::None", false, false},
    {Event::PortOpenFailed, 3, "Event::PortOpenFailed", true, false},
    {Event::NoBootAnswer, 4, "Event::NoBootAnswer", true, false},
    {Event::NoVersionBlock, 5, "Event::NoVersionBlock", true, false},
    {Event::LinkTestFailed, 6, "Event::LinkTestFailed", true, false},
    {Event::LoaderFailed, 7, "Event::LoaderFailed", true, false},
    {Event::WriteSetupFailed, 8, "Event::WriteSetupFailed", true, false},
    {Event::WriteFailed, 9, "Event::WriteFailed", true, false},
    {Event::LinkError, 12, "Event::LinkError", true, false},
    {Event::ModelNoAnswer, 13, "Event::ModelNoAnswer", true, false},
    {Event::BadVersionBlock, 14, "Event::BadVersionBlock", true, false},
    {Event::VersionNoAnswer, 15, "Event::VersionNoAnswer", true, false},
    {Event::CannotUpdate, 16, "Event::CannotUpdate", true, false},
    {Event::WritingMainCpu, 17, "Event::WritingMainCpu", false, true},
    {Event::WritingControllerCpu, 18, "Event::WritingControllerCpu", false, true},
    {Event::WritingSubCpu, 19, "Event::WritingSubCpu", false, true},
    {Event::WritingDvDsp, 20, "Event::WritingDvDsp", false, true},
    {Event::WritingIfDsp, 21, "Event::WritingIfDsp", false, true},
    {Event::ConfirmUpdate, 22, "Event::ConfirmUpdate", false, false},
    {Event::ConfirmDowngrade, 23, "Event::ConfirmDowngrade", false, false},
    {Event::ReconnectNeeded, 24, "Event::ReconnectNeeded", false, false},
    {Event::Finished, 25, "Event::Finished", false, false},
    {Event{26}, 26, "Event(26)", false, false},
};

TEST(Vocabulary, EventsKeepTheirNumbersAndKinds) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(static_cast<int32_t>(c.event), c.number);
    EXPECT_EQ(Printed(c.event), c.printed);
    EXPECT_EQ(isFailureEvent(c.event), c.failure);
    EXPECT_EQ(isWritingEvent(c.event), c.writing);
  }
}

TEST(Vocabulary, EachProcessorHasItsWritingEvent) {
  // Listed in the order of kProcessors, so index i pairs each processor with its event.
  const Event writing[] = {Event::WritingMainCpu, Event::WritingControllerCpu,
                           Event::WritingSubCpu, Event::WritingDvDsp, Event::WritingIfDsp};
  // This stops the loop from indexing past either array if the processor count changes.
  ASSERT_EQ(std::size(writing), kProcessorCount);
  for (size_t i = 0; i < kProcessorCount; ++i) {
    EXPECT_EQ(writingEvent(kProcessors[i]), writing[i]);
    // writtenProcessor must undo writingEvent.
    EXPECT_EQ(writtenProcessor(writing[i]), kProcessors[i]);
  }
}

TEST(Vocabulary, ProcessorsKeepTheirNumbers) {
  // Refused is 7 and no name is given for 6, so Processor{6} below checks the unnamed form.
  const std::pair<Processor, int32_t> numbers[] = {
      {Processor::None, 0},  {Processor::MainCpu, 1}, {Processor::ControllerCpu, 2},
      {Processor::SubCpu, 3}, {Processor::DvDsp, 4},  {Processor::IfDsp, 5},
      {Processor::Refused, 7},
  };
  for (const auto& [processor, number] : numbers) {
    EXPECT_EQ(static_cast<int32_t>(processor), number) << processor;
    // Only numbers 1 to 5 count as processors; None and Refused do not.
    EXPECT_EQ(isProcessor(processor), number >= 1 && number <= 5) << processor;
  }
  EXPECT_EQ(Printed(Processor::ControllerCpu), "Processor::ControllerCpu");
  EXPECT_EQ(Printed(Processor{6}), "Processor(6)");
  // processorIndex must give each processor's position in kProcessors.
  for (size_t i = 0; i < kProcessorCount; ++i) EXPECT_EQ(processorIndex(kProcessors[i]), i);
}

// Every state, in the order of its number.
TEST(Vocabulary, StatesKeepTheirNumbers) {
  // The index in this array is the state's number, from WaitEcho at 0 to Completed at 42.
  const char* const names[] = {
      "WaitEcho", "StartUp", "ResetLink", "Standby", "Idle", "AwaitConfirmation", "StartUpdate",
      "OpenPort", "RetryOpenPort", "RaiseLink", "RequestVersions", "CompareVersions",
      "PickNextProcessor", "LoadImages", "PrepareSelection", "SelectProcessor", "SendAccessCode",
      "SendZeroProbe", "AwaitZeroProbe", "SendInvertedProbe", "AwaitInvertedProbe",
      "SendModelCode", "AwaitModelAccepted", "SendVersionText", "AwaitVersionAccepted",
      "SendLoaderLength", "AwaitLengthHigh", "AwaitLengthLow", "SendLoaderBytes",
      "AwaitLoaderRunning", "PrepareFlash", "AwaitFlashPrepared", "ChooseWritePlan",
      "StartBootCompare", "CompareBootBlocks", "WriteBootBlocks", "WriteApplicationBlocks",
      "SendChecksum", "SendEndFrame", "AwaitRestart", "AwaitReconnect", "ReleaseBootLoader",
      "Completed",
  };
  for (int32_t n = 0; n < static_cast<int32_t>(std::size(names)); ++n) {
    EXPECT_EQ(Printed(SequencerState{n}), std::string("SequencerState::") + names[n]);
  }
  EXPECT_EQ(SequencerState::Completed, SequencerState{42});
  // 43 is the first number past Completed, so it prints in the unnamed form.
  EXPECT_EQ(Printed(SequencerState{43}), "SequencerState(43)");
}

}  // namespace
