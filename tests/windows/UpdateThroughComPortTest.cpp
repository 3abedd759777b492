// The whole update of a blank simulated radio by the Windows build under
// wine, through the COM port that with-simulated-radio.sh maps onto the
// radio's pseudo-terminal: first the update (the radio running), then the
// radio's flash as it left it (the radio stopped) against the firmware the
// program carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sequencer/Processor.h"
#include "update/FirmwareSet.h"
#include "update/SeqRunner.h"

namespace {

using ::testing::ElementsAre;

TEST(UpdateThroughComPortTest, BlankRadioIsWrittenWholeAndThenNeedsNothing) {
  const QString portDir = qEnvironmentVariable("ZR5310_WINE_PORT_DIR");
  const int port = qEnvironmentVariableIntValue("ZR5310_WINE_PORT");
  ASSERT_FALSE(portDir.isEmpty()) << "run through with-simulated-radio.sh";
  SeqRunner runner(portDir, port);
  EXPECT_THAT(runner.Run(true),
              ElementsAre(Event::ConfirmUpdate, Event::WritingMainCpu, Event::ReconnectNeeded,
                          Event::WritingControllerCpu, Event::WritingSubCpu, Event::WritingDvDsp,
                          Event::ReconnectNeeded, Event::WritingIfDsp, Event::Finished));
  EXPECT_THAT(runner.Run(true), ElementsAre(Event::Finished));
}

TEST(UpdateThroughComPortTest, FlashTheUpdateLeftIsTheCarriedFirmware) {
  const QString flash = qEnvironmentVariable("ZR5310_WINE_FLASH_DIR");
  ASSERT_FALSE(flash.isEmpty()) << "run through with-simulated-radio.sh, after the radio stopped";
  const FirmwareSet& firmware = FirmwareSet::Get();
  ASSERT_TRUE(firmware.Ok());
  for (const Processor p : kProcessors) EXPECT_EQ(firmware.CompareFlash(flash, p), "") << p;
}

}  // namespace
