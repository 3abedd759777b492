#pragma once

// The failure lines of the faults zr5310-sim plays, as the command line and
// the window both print them: one text for both, so that they cannot drift.
namespace fault_lines {

inline constexpr char kRefusedModel[] =
    "MAIN CPU, sending the model code: the radio answered 0xEE where 0xAA was expected";
inline constexpr char kRefusedFrame[] =
    "SUB CPU, writing block 0x0100: the radio answered 0xEE where 0xFB was expected";
inline constexpr char kUnansweredFrame[] =
    "IF DSP, writing block 0x0400: no answer within 8000 ms where 0xFB was expected";
inline constexpr char kWrongEcho[] = "reading the versions: the radio echoed 0xFA where 0x05 was sent";
inline constexpr char kRefusedChecksum[] =
    "SUB CPU, sending the check-sum: the radio answered 0xEE where 0xFB was expected";
inline constexpr char kVanished[] = "IF DSP, writing block 0x0400: the port went away (Input/output error)";

}  // namespace fault_lines
