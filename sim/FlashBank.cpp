/*
 * Holds one FlashStore per processor, each sized to that processor's flash window, and moves bytes
 * between the stores and files: load fills stores from files, and dump writes every store and a
 * manifest listing each window.
 */
#include "sim/FlashBank.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/SimOptions.h"
#include "sim/Trace.h"

namespace sim {

FlashBank::FlashBank()
    : stores_{FlashStore(ProcessorTable::byNumber(1).flash), FlashStore(ProcessorTable::byNumber(2).flash),
              FlashStore(ProcessorTable::byNumber(3).flash), FlashStore(ProcessorTable::byNumber(4).flash),
              FlashStore(ProcessorTable::byNumber(5).flash)} {}

// The number is looked up in ProcessorTable before indexing, so slot n-1 holds processor n.
FlashStore& FlashBank::of(int number) { return stores_[ProcessorTable::byNumber(number).number - 1]; }

const FlashStore& FlashBank::of(int number) const {
  return stores_[ProcessorTable::byNumber(number).number - 1];
}

bool FlashBank::dump(const std::string& dir, std::string& error) const {
  std::error_code made;
  // The error code is not checked; a failure shows up when the manifest cannot be opened.
  std::filesystem::create_directories(dir, made);  // an existing folder is fine too
  std::ofstream manifest(dir + "/manifest.txt", std::ios::trunc);
  if (!manifest) {
    error = "cannot write " + dir + "/manifest.txt";
    return false;
  }
  for (int number = 1; number <= ProcessorTable::kCount; ++number) {
    const Processor& p = ProcessorTable::byNumber(number);
    // The dump stops at the first store that cannot be written, leaving the manifest partly
    // written.
    if (!of(number).dumpFile(dir + "/" + p.name + ".bin", error)) return false;
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%06X 0x%06X\n", p.name, p.flash.first, p.flash.last);
    manifest << line;
  }
  // The flush makes a buffered write failure show as a stream error before the check.
  manifest.flush();
  if (!manifest) {
    error = "cannot write " + dir + "/manifest.txt";
    return false;
  }
  return true;
}

bool FlashBank::load(const std::vector<FlashLoad>& loads, Trace& trace, std::string& error) {
  for (const FlashLoad& load : loads) {
    FlashStore& store = of(load.processor);
    // atStart places the file at the start of the store's window; otherwise the load's own address
    // is used.
    const uint32_t address = load.atStart ? store.window().first : load.address;
    if (!store.loadFile(load.path, address, error)) return false;
    trace.note("%s flash loaded from %s at 0x%06X", ProcessorTable::byNumber(load.processor).title,
               load.path.c_str(), address);
  }
  return true;
}

}  // namespace sim
