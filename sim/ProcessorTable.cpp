/*
 * Holds a fixed table of the five processors. Entries are listed in order of number, so entry n−1
 * is processor n. The table can be searched by updater number, by boot-menu selection byte, or by
 * command-line name. Every lookup returns a pointer or reference into the static table, which
 * lives for the whole program.
 */
#include "sim/ProcessorTable.h"

#include <array>

namespace sim {
namespace {

// Areas are image addresses (the controller's are reduced by its pointer base).
const std::array<Processor, ProcessorTable::kCount> kProcessors = {{
    {1, "main", "MAIN CPU", 0x00, "RXQV7140M", true, true, {0xF00000, 0xFFFFFF},
     true, {0xFFC000, 0xFFFFFF}, {0xF00000, 0xFFBFFF}, {0xF00000, 0xFFFFFF}, 256,
     VersionStorage::Text, 0xF00480, 8, 0, "X.XX-EXX", 0, true, false},
    {2, "controller", "CONTROLLER CPU", 0x02, "RXQV7140F", true, false, {0x0, 0xBFFFF},
     true, {0x0, 0x3FFF}, {0x4000, 0xBF7FF}, {0x0, 0xBF7FF}, 128,
     VersionStorage::Pointer, 0xBF7F8, 8, 0x8000000, "X.XX-XXX", 16, false, false},
    {3, "sub", "SUB CPU", 0x01, "RXQV7140S", true, true, {0x0, 0x17FFF},
     true, {0x0, 0x3FFF}, {0x4000, 0x17FFF}, {0x0, 0x17FFF}, 256,
     VersionStorage::Text, 0x41C4, 8, 0, "X.XX-XXX", 8, false, false},
    {4, "dvdsp", "DV DSP", 0x04, "RXQV7140D", false, false, {0x0, 0x3FFFF},
     false, {0, 0}, {0x10000, 0x3FFFF}, {0x10000, 0x3FFFF}, 256,
     VersionStorage::WideDigits, 0x1000E, 8, 0, "        ", 28, true, true},
    {5, "ifdsp", "IF DSP", 0x03, "RXQV7140I", false, false, {0x0, 0x1FFFF},
     false, {0, 0}, {0x0, 0x1FFFF}, {0x0, 0x1FFFF}, 256,
     VersionStorage::Text, 0x1FF04, 4, 0, "    ", 24, false, true},
}};

}  // namespace

const Processor& ProcessorTable::byNumber(int number) {
  // Relies on the order of the table. For example, 3 gives index 2, "sub". A value of 0 or 6 gives
  // "main".
  return number >= 1 && number <= kCount ? kProcessors[number - 1] : kProcessors[0];
}

// The selection bytes 0x00 to 0x04 are all different, so at most one entry matches. For example,
// 0x02 gives the controller.
const Processor* ProcessorTable::bySelection(uint8_t selection) {
  for (const Processor& p : kProcessors)
    if (p.selection == selection) return &p;
  return nullptr;
}

const Processor* ProcessorTable::byName(const std::string& name) {
  for (const Processor& p : kProcessors)
    if (name == p.name || name == std::to_string(p.number)) return &p;
  return nullptr;
}

}  // namespace sim
