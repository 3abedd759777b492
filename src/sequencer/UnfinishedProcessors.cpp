/*
 * Keeps a record, on disk, of the processors whose writing was cut short. The record is a header
 * line followed by one target name per line, read from both a main file and a fallback file and
 * merged. add and remove change the in-memory flags, then save them, trying the main file before
 * the fallback. durable_ tells whether the last save reached a file. A record that cannot be read
 * marks every processor unfinished.
 */
#include "sequencer/UnfinishedProcessors.h"

#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceableFile.h"
#include "platform/StateFolder.h"

namespace {

constexpr char kHeader[] = "# zr5310-firmup: processors whose writing was cut short";
constexpr char kProgramFolder[] = "zr5310-firmup";
constexpr char kFileName[] = "unfinished-processors";
constexpr char kFallbackFileName[] = ".zr5310-firmup-unfinished-processors";
// Far more than the header and five names: anything longer is not ours.
constexpr size_t kMaxFileBytes = 4096;

// Matches TargetInfo::name exactly, e.g. "SUB CPU". Any other spelling or an empty line gives
// None, which parse rejects.
Processor processorNamed(const std::string& name) {
  for (const TargetInfo& t : kTargets) {
    if (name == t.name) return t.target;
  }
  return Processor::None;
}

}  // namespace

std::filesystem::path UnfinishedProcessors::defaultFile() {
  const std::filesystem::path home = platform::userStateFolder();
  if (home.empty()) return {};
  return home / kProgramFolder / kFileName;
}

std::filesystem::path UnfinishedProcessors::fallbackFile() {
  const std::filesystem::path home = platform::userHomeFolder();
  if (home.empty()) return {};
  return home / kFallbackFileName;
}

// Both places are read and merged by OR, so a processor listed in either one counts as unfinished.
UnfinishedProcessors::UnfinishedProcessors(Places places, NoticeHandler notice)
    : places_(std::move(places)), notice_(std::move(notice)) {
  readFrom(places_.file);
  readFrom(places_.fallback);
}

bool UnfinishedProcessors::contains(Processor target) const {
  return isProcessor(target) && unfinished_[processorIndex(target)];
}

bool UnfinishedProcessors::add(Processor target) {
  if (!isProcessor(target)) return false;
  // The write is skipped only when the flag is already set and the last save succeeded. A record
  // held only in memory is saved again.
  if (unfinished_[processorIndex(target)] && durable_) return true;
  unfinished_[processorIndex(target)] = true;
  durable_ = save();
  return durable_;
}

void UnfinishedProcessors::remove(Processor target) {
  if (!contains(target)) return;
  unfinished_[processorIndex(target)] = false;
  // A failed save leaves durable_ false, so the next add writes even for a processor that is
  // already marked.
  durable_ = save();
}

std::string UnfinishedProcessors::format() const {
  std::string text = std::string(kHeader) + "\n";
  for (const TargetInfo& t : kTargets) {
    if (contains(t.target)) text += std::string(t.name) + "\n";
  }
  return text;
}

std::optional<UnfinishedProcessors::Found> UnfinishedProcessors::parse(const std::string& text) {
  Found found{};
  std::istringstream lines(text);
  std::string line;
  // An empty text or any first line other than the exact header is rejected. Duplicate names only
  // set the same flag again.
  if (text.size() > kMaxFileBytes || !std::getline(lines, line) || line != kHeader) return std::nullopt;
  while (std::getline(lines, line)) {
    const Processor target = processorNamed(line);
    if (!isProcessor(target)) return std::nullopt;
    found[processorIndex(target)] = true;
  }
  return found;
}

void UnfinishedProcessors::readFrom(const std::filesystem::path& file) {
  if (file.empty()) return;
  std::error_code ec;
  // symlink_status does not follow links. A link, a folder or a status error is neither not_found
  // nor regular, so it falls into the unreadable branch.
  const std::filesystem::file_type type = std::filesystem::symlink_status(file, ec).type();
  if (type == std::filesystem::file_type::not_found) return;
  // Only a regular file, read without waiting: a FIFO or a link to a
  // terminal in its place is not read as the record.
  std::optional<Found> found;
  if (type == std::filesystem::file_type::regular) {
    // Reading one byte past the limit lets parse tell a file that is too long from one that merely
    // fills the limit.
    const std::optional<std::string> text = platform::readRegularFile(file, kMaxFileBytes + 1);
    if (text) found = parse(*text);
  }
  if (!found) {
    // Held in memory only: the next change must reach a file.
    unfinished_.fill(true);
    durable_ = false;
    tell("The record of unfinished processors " + file.string() +
         " cannot be read: every processor will be written again.");
    return;
  }
  // A good file only adds flags, so processors marked by an earlier unreadable read stay marked.
  for (size_t i = 0; i < unfinished_.size(); ++i) unfinished_[i] = unfinished_[i] || (*found)[i];
}

bool UnfinishedProcessors::save() {
  const std::string content = format();
  // This reason is used only when the main path is empty, because no state folder was found.
  std::string why = "no folder for it: " + platform::missingStateFolderReason();
  if (!places_.file.empty()) {
    const std::error_code ec = platform::replaceFileAtomically(places_.file, content);
    if (!ec) {
      // The record is whole here again; a copy left in the fallback would
      // only cost needless rewrites.
      std::error_code ignored;
      if (!platform::checkReplaceable(places_.fallback)) std::filesystem::remove(places_.fallback, ignored);
      return true;
    }
    why = places_.file.string() + ": " + ec.message();
  }
  if (!places_.fallback.empty()) {
    const std::error_code ec = platform::replaceFileAtomically(places_.fallback, content);
    if (!ec) {
      tell("Cannot write the record of unfinished processors (" + why + "); it is kept in " +
           places_.fallback.string() + " instead.");
      return true;
    }
    // The reasons for both failures are joined into one message.
    why += "; " + places_.fallback.string() + ": " + ec.message();
  }
  tell("Cannot write the record of unfinished processors (" + why +
       "). Nothing is written to the radio without it: make the folder writable, or move away what stands "
       "in the file's place, and start the update again.");
  return false;
}

void UnfinishedProcessors::tell(const std::string& text) const {
  // An empty handler silences every notice. The return values and durable_ still report failures.
  if (notice_) notice_(text);
}
