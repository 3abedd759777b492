/*
 * Looks up lines by section name and index in a borrowed array of C strings, reading the array
 * lazily. ReadLine copies the entry at readPosition_ into lineBuffer_ and steps on, and Seek sets
 * readPosition_ without a bounds check. GetText gets its section from FindSection, which first
 * searches the recorded sections and then keeps calling ScanLine, which records every "#name"
 * header as a GTexSection, until a match, the End_Of_Ovl header or the array's end. ScanLine and
 * GetText move the same readPosition_, so ScanLine seeks back to scanPosition_ on each call.
 */
#include "text/clsGTex.h"

#include <cstring>

namespace {

constexpr std::string_view kEndMarker = "End_Of_Ovl";

}  // namespace

int clsGTex::SetLines(std::span<const char* const> lines) {
  if (sourceKind_ != 0) return 0;
  sourceKind_ = 1;
  lines_ = lines;
  return 1;
}

void clsGTex::Open() {
  if (opened_) return;
  // Without an accepted source opened_ stays false, and ScanLine then stops scanning for good.
  if (sourceKind_ == 1 && lines_.data() != nullptr) {
    opened_ = true;
    readPosition_ = 0;
  }
}

// Copies the line at the read position into the buffer, cut to
// kReadSize - 1 characters; a line that fits gets a line feed after it.
bool clsGTex::ReadLine() {
  if (!opened_ || lines_.data() == nullptr || static_cast<std::size_t>(readPosition_) >= lines_.size())
    return false;
  const char* line = lines_[readPosition_];
  if (line == nullptr) return false;  // an unreadable line, not a crash
  const std::size_t length = strnlen(line, kReadSize);
  // Example: a 1022-character line fits with its line feed in the 1024-byte buffer; a
  // 1023-character line is cut to 1022 characters with no line feed.
  const std::size_t kept = length < kReadSize ? length : kReadSize - 1;
  std::memcpy(lineBuffer_.data(), line, kept);
  std::size_t end = kept;
  if (length < kReadSize) lineBuffer_[end++] = '\n';
  lineBuffer_[end] = '\0';
  ++readPosition_;
  return true;
}

void clsGTex::CutLineEnd() {
  char* lineFeed = std::strchr(lineBuffer_.data(), '\n');
  if (lineFeed != nullptr) *lineFeed = '\0';
}

bool clsGTex::Seek(int position) {
  if (!opened_ || lines_.data() == nullptr) return false;
  readPosition_ = position;
  return true;
}

bool clsGTex::ScanLine() {
  if (!scanning_) return false;
  if (!opened_) {
    Open();
    if (!opened_) scanning_ = false;
    return scanning_;
  }
  if (!Seek(scanPosition_) || !ReadLine()) {
    scanning_ = false;
    return false;
  }
  if (lineBuffer_[0] == '#' && lineBuffer_[1] != '\n' && lineBuffer_[1] != '\0') {
    AddSection();
    // The end header is still recorded, so it can be found, but no line after it is scanned.
    if (sections_.back().name == kEndMarker) scanning_ = false;
  }
  scanPosition_ = Tell();
  return scanning_;
}

void clsGTex::AddSection() {
  CutLineEnd();
  GTexSection& section = sections_.emplace_back();
  section.name = lineBuffer_.data() + 1;
  section.start = Tell();
  section.cursorIndex = 0;
  section.cursorPosition = section.start;
}

GTexSection* clsGTex::FindSection(std::string_view key) {
  for (GTexSection& section : sections_)
    if (section.name == key) return &section;
  while (scanning_) {
    const std::size_t count = sections_.size();
    ScanLine();
    if (sections_.size() > count && sections_.back().name == key) return &sections_.back();
  }
  return nullptr;
}

bool clsGTex::SkipLines(int count) {
  for (int i = 0; i < count; ++i)
    if (!ReadLine()) return false;
  return true;
}

std::string clsGTex::GetText(std::string_view key, int index) {
  GTexSection* section = FindSection(key);
  // A negative index has no line; refuse it rather than deliver some other one.
  if (section == nullptr || !opened_ || index < 0) return std::string(kErrorText);
  const bool rewind = index < section->cursorIndex;
  const int from = rewind ? section->start : section->cursorPosition;
  const int skip = rewind ? index : index - section->cursorIndex;
  if (!Seek(from) || !SkipLines(skip) || !ReadLine()) return std::string(kErrorText);
  CutLineEnd();
  // The cursor now sits after the delivered line, so asking for index + 1 next reads just one
  // line.
  section->cursorIndex = index + 1;
  section->cursorPosition = Tell();
  return std::string(lineBuffer_.data());
}
