#pragma once

#include <cstdint>

namespace sim {

// Single-byte answers of the boot loader.
inline constexpr uint8_t kAccepted = 0xAA;    // selection, model, version string, loader
inline constexpr uint8_t kCodeAccepted = 0x55;
inline constexpr uint8_t kFrameOk = 0xFB;
// Every refusal and every failed frame, and a compare frame that found other
// bytes: anything but the expected byte means "no" to the updater.
inline constexpr uint8_t kRefused = 0xEE;

}  // namespace sim
