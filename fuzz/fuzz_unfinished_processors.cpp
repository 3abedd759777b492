// The record of unfinished processors read from a file whose content is the
// input. A record that is not exactly the header line and processor names,
// one a line, must count every processor as unfinished: a failed parse
// never lets a processor pass for finished. What the record writes, it
// reads back.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "sequencer/UnfinishedProcessors.h"
#include "support/TemporaryFolder.h"

namespace {

// Far more than the header and five names: anything longer is not ours.
constexpr size_t kMaxFileBytes = 4096;

using Set = std::array<bool, kProcessorCount>;

const TemporaryFolder& folder() {
  static const TemporaryFolder made("zr5310-fuzz");
  return made;
}

std::filesystem::path recordFile() { return folder().path() / "unfinished"; }

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header line as the record writes it, taken from an empty record.
const std::string& headerLine() {
  static const std::string header = [] {
    const std::filesystem::path file = folder().path() / "empty";
    UnfinishedProcessors record({file, {}}, nullptr);
    record.add(Processor::MainCpu);
    record.remove(Processor::MainCpu);
    std::string text = fileText(file);
    return text.substr(0, text.find('\n'));
  }();
  return header;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The processors the text names, when it is a record at all.
std::optional<Set> namedIn(const std::string& text) {
  const std::vector<std::string> lines = linesOf(text);
  if (text.size() > kMaxFileBytes || lines.empty() || lines[0] != headerLine()) return std::nullopt;
  Set named{};
  for (size_t i = 1; i < lines.size(); ++i) {
    bool known = false;
    for (const TargetInfo& t : kTargets) {
      if (lines[i] != t.name) continue;
      named[processorIndex(t.target)] = known = true;
    }
    if (!known) return std::nullopt;
  }
  return named;
}

Set contents(const UnfinishedProcessors& record) {
  Set in{};
  for (const Processor p : kProcessors) in[processorIndex(p)] = record.contains(p);
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& header = headerLine();
  fuzzCheck(!header.empty(), "an empty record writes its header");
  {
    std::ofstream out(recordFile(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  int notices = 0;
  UnfinishedProcessors record({recordFile(), {}}, [&notices](const std::string&) { ++notices; });
  const std::optional<Set> named = namedIn(text);
  Set all;
  all.fill(true);
  fuzzCheck(contents(record) == named.value_or(all), "the processors named, or every one when unreadable");
  fuzzCheck((notices > 0) == !named.has_value(), "a notice exactly when the record cannot be read");

  // Changing one processor rewrites the file; the next run reads the same.
  const Processor changed = kProcessors[size % kProcessorCount];
  if (record.contains(changed)) {
    record.remove(changed);
  } else {
    record.add(changed);
  }
  const UnfinishedProcessors next({recordFile(), {}}, nullptr);
  fuzzCheck(contents(next) == contents(record), "what the record writes, it reads back");
  return 0;
}
