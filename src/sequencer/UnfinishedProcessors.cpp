#include "sequencer/UnfinishedProcessors.h"

#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/StateFolder.h"

namespace {

constexpr char kHeader[] = "# zr5310-firmup: processors whose writing was cut short";
constexpr char kProgramFolder[] = "zr5310-firmup";
constexpr char kFileName[] = "unfinished-processors";
// Far more than the header and five names: anything longer is not ours.
constexpr std::streamsize kMaxFileBytes = 4096;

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

UnfinishedProcessors::UnfinishedProcessors(std::filesystem::path file, NoticeHandler notice)
    : file_(std::move(file)), notice_(std::move(notice)) {
  load();
}

bool UnfinishedProcessors::contains(Processor target) const {
  return isProcessor(target) && unfinished_[processorIndex(target)];
}

void UnfinishedProcessors::add(Processor target) {
  if (!isProcessor(target) || unfinished_[processorIndex(target)]) return;
  unfinished_[processorIndex(target)] = true;
  save();
}

void UnfinishedProcessors::remove(Processor target) {
  if (!contains(target)) return;
  unfinished_[processorIndex(target)] = false;
  save();
}

std::string UnfinishedProcessors::format() const {
  std::string text = std::string(kHeader) + "\n";
  for (const TargetInfo& t : kTargets) {
    if (contains(t.target)) text += std::string(t.name) + "\n";
  }
  return text;
}

void UnfinishedProcessors::load() {
  if (file_.empty()) {
    tell("No folder for the record of unfinished processors (" + platform::missingStateFolderReason() +
         "): it is kept for this run only.");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec) && !ec) return;
  std::ifstream in(file_, std::ios::binary);
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), kMaxFileBytes + 1);
  text.resize(static_cast<size_t>(in.gcount()));
  std::array<bool, kProcessorCount> found{};
  std::istringstream lines(text);
  std::string line;
  bool good = !in.bad() && text.size() <= static_cast<size_t>(kMaxFileBytes) &&
              std::getline(lines, line) && line == kHeader;
  while (good && std::getline(lines, line)) {
    const Processor target = processorNamed(line);
    good = isProcessor(target);
    if (good) found[processorIndex(target)] = true;
  }
  if (!good) {
    unfinished_.fill(true);
    tell("The record of unfinished processors " + file_.string() +
         " cannot be read: every processor will be written again.");
    return;
  }
  unfinished_ = found;
}

void UnfinishedProcessors::save() {
  if (file_.empty()) return;
  const std::error_code ec = platform::replaceFileAtomically(file_, format());
  if (ec) {
    tell("Cannot write the record of unfinished processors " + file_.string() + ": " +
         ec.message() + "; it is kept for this run only.");
  }
}

void UnfinishedProcessors::tell(const std::string& text) const {
  if (notice_) notice_(text);
}
