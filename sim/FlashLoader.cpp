/*
 * Runs the processor-side loader one run at a time. begin binds a processor, erases its
 * application pass and resets the per-run state; onFrame then counts each frame, applies any fault
 * planned for its frame number and dispatches by command. Write and compare frames carry a
 * three-byte big-endian address and one block, which takeBlock checks. Check-sum frames carry a
 * 16-bit sum that verdict compares with the flash. For processors whose check-sum must precede the
 * last block, checksum only holds the sum, and write gives the verdict once the pass's last block
 * is programmed. Each answer is one byte appended to out, and an end frame has none.
 */
#include "sim/FlashLoader.h"

#include "sim/Answer.h"

namespace sim {
namespace {

// These names are used only in trace lines; "?" covers a value outside the enumeration.
const char* commandName(Command command) {
  switch (command) {
    case Command::Write: return "write";
    case Command::Checksum: return "checksum";
    case Command::Compare: return "compare";
    case Command::End: return "end";
  }
  return "?";
}

}  // namespace

FlashLoader::FlashLoader(FlashBank& flash, FaultPlan& faults, SimStats& stats, Trace& trace)
    : flash_(flash), faults_(faults), stats_(stats), trace_(trace) {}

FlashStore& FlashLoader::store() { return flash_.of(processor_->number); }

ProcessorStats& FlashLoader::counters() { return stats_.of(processor_->number); }

// Must come before onFrame, since store() and counters() dereference processor_. Only the pass is
// erased here; the boot area waits for its first write.
void FlashLoader::begin(const Processor& processor) {
  processor_ = &processor;
  frames_ = 0;
  bootErased_ = false;
  sumHeld_ = false;
  lastBlockWritten_ = false;
  store().erase(processor.pass);
  ++counters().runs;
  trace_.note("%s: application pass 0x%06X..0x%06X erased, waiting for frames", processor.title,
              processor.pass.first, processor.pass.last);
}

FlashLoader::Outcome FlashLoader::onFrame(const Frame& frame, std::vector<uint8_t>& out) {
  // The count rises before the fault lookup, so planned frame numbers are 1-based and include
  // every decoded frame, answered or not.
  ++frames_;
  ProcessorStats& c = counters();
  switch (frame.command) {
    case Command::Compare: ++c.compare; break;
    case Command::Write: ++c.write; break;
    case Command::Checksum: ++c.checksum; break;
    case Command::End: ++c.end; break;
  }
  const char* name = commandName(frame.command);
  // A planned fate overrides the command; the command's own counter has already been raised by
  // then.
  switch (faults_.frameFate(processor_->number, frames_)) {
    case FrameFate::Vanish:
      trace_.note("%s frame %ld (%s): the radio vanishes", processor_->title, frames_, name);
      return Outcome::Vanish;
    case FrameFate::Silent:
      trace_.note("%s frame %ld (%s): left unanswered", processor_->title, frames_, name);
      return Outcome::Continue;
    case FrameFate::Nak:
      ++c.nak;
      trace_.note("%s frame %ld (%s): refused on purpose", processor_->title, frames_, name);
      out.push_back(kRefused);
      return Outcome::Continue;
    case FrameFate::Answer:
      break;
  }
  switch (frame.command) {
    case Command::Compare:
      out.push_back(compare(frame));
      return Outcome::Continue;
    case Command::Write:
      write(frame, out);
      return Outcome::Continue;
    case Command::Checksum:
      checksum(frame, out);
      return Outcome::Continue;
    case Command::End:
      // End gets no answer byte; the caller performs the restart.
      trace_.note("%s frame %ld: end, the processor restarts", processor_->title, frames_);
      return Outcome::Restart;
  }
  return Outcome::Continue;
}

// A whole aligned block inside the boot area or the application pass.
bool FlashLoader::takeBlock(const Frame& frame, Block& block, std::string& why) const {
  const Processor& p = *processor_;
  block.address = (uint32_t{frame.body[0]} << 16) | (uint32_t{frame.body[1]} << 8) | frame.body[2];
  block.data.assign(frame.body.begin() + FrameDecoder::kAddressBytes, frame.body.end());
  const auto length = static_cast<uint32_t>(block.data.size());
  if (length != p.blockSize) {
    why = std::to_string(length) + " bytes instead of " + std::to_string(p.blockSize);
    return false;
  }
  if (block.address % p.blockSize != 0) {
    why = "address not on a block boundary";
    return false;
  }
  if (!(p.hasBoot && p.boot.contains(block.address, length)) && !p.pass.contains(block.address, length)) {
    why = "address outside the boot area and the application pass";
    return false;
  }
  return true;
}

// Both a malformed block and a differing one answer kRefused; only the counters (nak or differ)
// and the trace tell them apart.
uint8_t FlashLoader::compare(const Frame& frame) {
  Block block;
  std::string why;
  if (!takeBlock(frame, block, why)) {
    ++counters().nak;
    trace_.note("%s frame %ld compare refused: %s", processor_->title, frames_, why.c_str());
    return kRefused;
  }
  const bool same = store().equals(block.address, block.data);
  if (!same) ++counters().differ;
  trace_.note("%s frame %ld compare 0x%06X: %s", processor_->title, frames_, block.address,
              same ? "same" : "differs");
  return same ? kFrameOk : kRefused;
}

void FlashLoader::write(const Frame& frame, std::vector<uint8_t>& out) {
  const Processor& p = *processor_;
  Block block;
  std::string why;
  if (!takeBlock(frame, block, why)) {
    ++counters().nak;
    trace_.note("%s frame %ld write refused: %s", p.title, frames_, why.c_str());
    out.push_back(kRefused);
    return;
  }
  // The boot area is erased once per run, by the first write that starts in it; later boot writes
  // program into what that erase left.
  if (p.hasBoot && p.boot.contains(block.address) && !bootErased_) {
    store().erase(p.boot);
    bootErased_ = true;
    trace_.note("%s: boot area 0x%06X..0x%06X erased", p.title, p.boot.first, p.boot.last);
  }
  // program can only clear bits, so a write over unerased data fails to verify and is refused.
  if (!store().program(block.address, block.data)) {
    ++counters().nak;
    trace_.note("%s frame %ld write 0x%06X does not verify (not erased)", p.title, frames_, block.address);
    out.push_back(kRefused);
    return;
  }
  trace_.note("%s frame %ld write 0x%06X", p.title, frames_, block.address);
  out.push_back(kFrameOk);
  // Only processors with checksumBeforeLastBlock track the last block, the one ending exactly at
  // pass.last: blockSize 0x100 and pass.last 0x01FFFF make 0x01FF00 the last block.
  if (!p.checksumBeforeLastBlock || block.address + p.blockSize - 1 != p.pass.last) return;
  lastBlockWritten_ = true;
  // A held check-sum is judged once the last block is in; its answer follows
  // the block's own.
  if (sumHeld_) verdict(heldSum_, out);
}

void FlashLoader::checksum(const Frame& frame, std::vector<uint8_t>& out) {
  // The sum is big-endian: 12 34 gives 0x1234.
  const auto expected = static_cast<uint16_t>((frame.body[0] << 8) | frame.body[1]);
  if (!processor_->checksumBeforeLastBlock) {
    verdict(expected, out);
    return;
  }
  // After the last block a check-sum is refused; a second check-sum before it replaces the held
  // one.
  if (lastBlockWritten_) {
    ++counters().nak;
    trace_.note("%s frame %ld check-sum refused: it must come before the last block", processor_->title,
                frames_);
    out.push_back(kRefused);
    return;
  }
  sumHeld_ = true;
  heldSum_ = expected;
  trace_.note("%s frame %ld check-sum 0x%04X held until the last block", processor_->title, frames_,
              expected);
  out.push_back(kFrameOk);
}

void FlashLoader::verdict(uint16_t expected, std::vector<uint8_t>& out) {
  // The own sum is taken over the processor's checksum range. wrongChecksum turns a match into a
  // refusal, and a silenced answer still counts the result.
  const uint16_t own = store().sum16(processor_->checksum);
  const bool ok = own == expected;
  ++(ok ? counters().checksumOk : counters().checksumBad);
  trace_.note("%s check-sum 0x%04X, flash 0x%04X: %s%s", processor_->title, expected, own,
              ok ? "match" : "MISMATCH", faults_.wrongChecksum ? ", refused on purpose" : "");
  if (faults_.takeSilence(Request::Checksum)) {
    trace_.note("%s check-sum left unanswered", processor_->title);
    return;
  }
  out.push_back(ok && !faults_.wrongChecksum ? kFrameOk : kRefused);
}

}  // namespace sim
