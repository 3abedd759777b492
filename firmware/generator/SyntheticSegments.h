#pragma once

#include <cstdint>
#include <vector>

// The plain bytes of one segment of the synthetic firmware set: the same on
// every build, with version and model texts where the updater reads them,
// non-blank boot areas and long blank (0xFF) stretches as in real flash.
std::vector<uint8_t> BuildSyntheticSegment(int32_t id);
