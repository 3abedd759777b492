// The catalogue reader over lines from the input, asked for sections and
// lines the input names. Each answer is checked against a plain reading of
// the same lines: the first header "#key" before the end marker, then the
// line index places after it, unless a line up to it cannot be read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "text/TextCatalogue.h"

namespace {

// A line that is exactly this byte stands for a line that cannot be read.
constexpr char kUnreadableLine[] = "\x01";
// What one read of the catalogue keeps of a longer line.
constexpr size_t kKeptLength = 1022;
constexpr size_t kReadSize = 1023;

struct Query {
  std::string key;
  int index;
};

std::string keptPart(const char* line) {
  const size_t length = strnlen(line, kReadSize);
  return std::string(line, length < kReadSize ? length : kKeptLength);
}

std::optional<std::string> expectedText(const std::vector<const char*>& lines, const Query& query) {
  std::optional<size_t> start;
  for (size_t i = 0; i < lines.size() && lines[i] != nullptr; ++i) {
    const std::string line = keptPart(lines[i]);
    if (line.size() < 2 || line[0] != '#') continue;
    const std::string name = line.substr(1);
    if (name == query.key) {
      start = i + 1;
      break;
    }
    if (name == "End_Of_Ovl") break;
  }
  if (!start || query.index < 0) return std::nullopt;
  const size_t wanted = *start + static_cast<size_t>(query.index);
  if (wanted >= lines.size()) return std::nullopt;
  for (size_t i = *start; i <= wanted; ++i)
    if (lines[i] == nullptr) return std::nullopt;
  return keptPart(lines[wanted]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<Query> queries(input.ConsumeIntegralInRange<size_t>(1, 8));
  for (Query& query : queries) {
    query.key = input.ConsumeRandomLengthString(64);
    query.index = input.ConsumeIntegralInRange<int>(-2, 40);
  }
  std::vector<std::string> texts;
  std::string text = input.ConsumeRemainingBytesAsString();
  for (size_t from = 0; from <= text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    texts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  std::vector<const char*> lines;
  for (const std::string& line : texts) lines.push_back(line == kUnreadableLine ? nullptr : line.c_str());

  TextCatalogue catalogue;
  catalogue.setLines(lines);
  for (const Query& query : queries) {
    const std::string got = catalogue.getText(query.key, query.index);
    const std::optional<std::string> expected = expectedText(lines, query);
    fuzzCheck(got == expected.value_or(std::string(TextCatalogue::kErrorText)),
              "the line after the section's header, or the error text");
  }
  return 0;
}
