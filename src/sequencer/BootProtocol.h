#pragma once

#include <cstdint>

// The radio boot loader's line settings and the bytes of its protocol, for
// the phases of UpdateSequencer.

// The boot loader expects 9600 baud when the port opens, then the link speed.
inline constexpr const char* kPortSettings = "9600,N,8,1";
inline constexpr uint32_t kLinkBaud = 38400;

// How long the version block and the hand-shake answers may take, in ms.
inline constexpr uint32_t kReplyMs = 5000;

inline constexpr uint8_t kVersionRequest = 0x05;
inline constexpr uint8_t kLeaveBoot = 0x06;  // ends the session with the boot loader
inline constexpr uint8_t kAccepted = 0xAA;
inline constexpr uint8_t kAccessGranted = 0x55;
inline constexpr uint8_t kLinkZero = 0x00;  // first byte of the link test
inline constexpr uint8_t kBlockAck = 0xFB;  // a frame or the check-sum was carried out
