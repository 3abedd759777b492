#include "update/MessageTable.h"

namespace {
constexpr const char* kCheckConnection = "Please check the connection.";
constexpr const char* kWaitAWhile = "Please wait a while.";
constexpr const char* kDoNotTurnOff = "DO NOT turn the ZR-5310 power OFF.";
constexpr const char* kPowerCycle =
    "Turn the DC power supply OFF then ON, and try again to update.";
constexpr const char* kBlank = " ";
}  // namespace

const MessageLine kMessageLines[kMessageLineCount] = {
    // Caution and agreement.
    {kLineRed, "                                                 === CAUTION ==="},
    {kLineRed,
     "Updating the firmware is very risky. If you make a mistake, the ZR-5310 may not operate "
     "properly, and repair at an Kova dealer or Kova Inc. may be necessary."},
    {kLineBlack, kBlank},
    {kLineBlack,
     "You undertake the updating of the firmware at your own risk and responsibility. Please "
     "refer to the firmware download homepage and/or the instruction manual for the correct "
     "procedures."},
    {kLineBlack, kBlank},
    {kLineBlack,
     "Also, all previous settings, the memory contents, and other data will be lost when making "
     "a firmware update."},
    {kLineRed,
     "Before updating the firmware, making a backup file of the programmed contents and settings "
     "onto the SD or using the cloning software to backup onto your PC, is recommended."},
    {kLineBlack, kBlank},
    {kLineBlack, kBlank},
    {kLineBlack, "                                        Do you agree to all of the above?"},
    {kLineBlack, kBlank},
    // 11: connection instructions.
    {kLineRed,
     "CAUTION: When updating the firmware, NEVER connect an external device, such as the "
     "optional LV-42, to the [REMOTE] jack on the rear panel."},
    {kLineBlack, kBlank},
    {kLineBlack,
     "Connect the ZR-5310 and the PC using with the USB cable. \r\nWhile holding down "
     "[AUTOTUNE], [XFC] and [DR], push [POWER] to turn power ON. \r\nThen please check the RX "
     "indicator is blinking."},
    // 14: downgrade question.
    {kLineBlack, "The currently installed ZR-5310's firmware is a newer version."},
    {kLineBlack, "If you continue, the firmware will be downgraded to an older version."},
    {kLineBlack, "Do you want to continue?"},
    // 17: writing time and start question.
    {kLineBlack, "Updating the firmware. It will take approx. [%WRTIME%] minutes."},
    {kLineRed, "DO NOT turn the ZR-5310 power OFF until \"Completed\" message is displayed."},
    {kLineBlack, kBlank},
    {kLineBlack, "Do you wish to start the firmware update?"},
    // 21: searching.
    {kLineBlack, "Connecting to the ZR-5310."},
    // 22: search and port failures.
    {kLineBlack, "Cannot find the ZR-5310."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "Two or more ZR-5310s are connected."},
    {kLineBlack, "Connect the ZR-5310 which you are going to update the firmware."},
    {kLineBlack, "Cannot access COM port."},
    {kLineBlack, kBlank},
    {kLineBlack, "Check the following:"},
    {kLineBlack, " - USB cable connections."},
    {kLineBlack, " - The ZR-5310 power is ON."},
    {kLineBlack, "No Answer form the ZR-5310."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "The connected ZR-5310 cannot update."},
    // 34: transfer failures, one pair per processor.
    {kLineBlack, "Cannot transfer the firmware of MAIN CPU."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "Cannot transfer the firmware of CONTROLLER CPU."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "Cannot transfer the firmware of SUB CPU."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "Cannot transfer the firmware of DV DSP."},
    {kLineBlack, kCheckConnection},
    {kLineBlack, "Cannot transfer the firmware of IF DSP."},
    {kLineBlack, kCheckConnection},
    // 44: writing, one triple per processor.
    {kLineBlack, "Updating the firmware in MAIN CPU."},
    {kLineBlack, kWaitAWhile},
    {kLineRed, kDoNotTurnOff},
    {kLineBlack, "Updating the firmware in CONTROLLER CPU."},
    {kLineBlack, kWaitAWhile},
    {kLineRed, kDoNotTurnOff},
    {kLineBlack, "Updating the firmware in SUB CPU."},
    {kLineBlack, kWaitAWhile},
    {kLineRed, kDoNotTurnOff},
    {kLineBlack, "Updating the firmware in DV DSP."},
    {kLineBlack, kWaitAWhile},
    {kLineRed, kDoNotTurnOff},
    {kLineBlack, "Updating the firmware in IF DSP."},
    {kLineBlack, kWaitAWhile},
    {kLineRed, kDoNotTurnOff},
    // 59: final messages.
    {kLineBlack, "Firmware updating is completed. "},
    {kLineBlack, "This update is not needed."},
    // 61: update failures, one triple per processor.
    {kLineBlack, "Firmware of MAIN CPU updating failed."},
    {kLineBlack, kBlank},
    {kLineBlack, kPowerCycle},
    {kLineBlack, "Firmware of CONTROLLER CPU updating failed."},
    {kLineBlack, kBlank},
    {kLineBlack, kPowerCycle},
    {kLineBlack, "Firmware of SUB CPU updating failed."},
    {kLineBlack, kBlank},
    {kLineBlack, kPowerCycle},
    {kLineBlack, "Firmware of DV DSP updating failed."},
    {kLineBlack, kBlank},
    {kLineBlack, kPowerCycle},
    {kLineBlack, "Firmware of IF DSP updating failed."},
    {kLineBlack, kBlank},
    {kLineBlack, kPowerCycle},
};

const ScreenRow kMessageScreens[kScreenCount] = {
    {0, 10, "Yes", "No", 1, 1, 0},         // caution and agreement
    {11, 13, "OK", "Cancel", 1, 1, 0},     // connection instructions
    {21, 21, "", "", 0, 0, 0},             // searching for the radio
    {14, 16, "Yes", "No", 1, 1, 0},        // downgrade question
    {17, 20, "Yes", "No", 1, 1, 1},        // writing time and start question
    {21, 21, "", "", 0, 0, 1},             // searching before writing
    {44, 46, "", "", 0, 0, 1},             // writing MAIN CPU
    {47, 49, "", "", 0, 0, 1},             // writing CONTROLLER CPU
    {50, 52, "", "", 0, 0, 1},             // writing SUB CPU
    {53, 55, "", "", 0, 0, 1},             // writing DV DSP
    {56, 58, "", "", 0, 0, 1},             // writing IF DSP
    {59, 59, "OK", "", 1, 0, 0},           // completed
    {60, 60, "OK", "", 1, 0, 0},           // update not needed
    {22, 23, "Retry", "Cancel", 1, 1, 0},  // radio not found
    {24, 25, "Retry", "Cancel", 1, 1, 0},  // two or more radios
    {26, 30, "Retry", "Cancel", 1, 1, 0},  // COM port cannot be opened
    {31, 32, "Retry", "Cancel", 1, 1, 0},  // no answer from the radio
    {33, 33, "OK", "", 1, 0, 0},           // this radio cannot be updated
    {34, 35, "Retry", "Cancel", 1, 1, 0},  // transfer failed, MAIN CPU
    {36, 37, "Retry", "Cancel", 1, 1, 0},  // transfer failed, CONTROLLER CPU
    {38, 39, "Retry", "Cancel", 1, 1, 0},  // transfer failed, SUB CPU
    {40, 41, "Retry", "Cancel", 1, 1, 0},  // transfer failed, DV DSP
    {42, 43, "Retry", "Cancel", 1, 1, 0},  // transfer failed, IF DSP
    {61, 63, "OK", "", 1, 0, 0},           // update failed, MAIN CPU
    {64, 66, "OK", "", 1, 0, 0},           // update failed, CONTROLLER CPU
    {67, 69, "OK", "", 1, 0, 0},           // update failed, SUB CPU
    {70, 72, "OK", "", 1, 0, 0},           // update failed, DV DSP
    {73, 75, "OK", "", 1, 0, 0},           // update failed, IF DSP
};
