/*
 * Serves numbered lines from named sections of a borrowed array of C strings, where a position is
 * simply an index into that array. readLine copies one entry into lineBuffer_ and advances
 * readPosition_, while seek only sets that index. getText asks findSection for a section, which
 * checks the sections already recorded and otherwise drives scanLine one line at a time from
 * scanPosition_, recording each "#name" header, until the name turns up, the End_Of_Ovl header is
 * met or the array runs out. Scanning and getText move the same readPosition_, so scanLine always
 * seeks to scanPosition_ before it reads.
 */
#include "text/TextCatalogue.h"

#include <cstring>

namespace {

constexpr std::string_view kEndMarker = "End_Of_Ovl";

}  // namespace

int TextCatalogue::setLines(std::span<const char* const> lines) {
  if (sourceKind_ != 0) return 0;
  sourceKind_ = 1;
  lines_ = lines;
  return 1;
}

void TextCatalogue::open() {
  if (opened_) return;
  if (sourceKind_ == 1 && lines_.data() != nullptr) {
    opened_ = true;
    readPosition_ = 0;
  }
}

// Copies the line at the read position into the buffer, cut to
// kReadSize - 1 characters; a line that fits gets a line feed after it.
bool TextCatalogue::readLine() {
  if (!opened_ || lines_.data() == nullptr || static_cast<std::size_t>(readPosition_) >= lines_.size())
    return false;
  const char* line = lines_[readPosition_];
  if (line == nullptr) return false;  // an unreadable line, not a crash
  const std::size_t length = strnlen(line, kReadSize);
  // Example: a 10-character line becomes 10 characters plus a line feed; a line of 1023 or more
  // characters keeps 1022 of them and gets no line feed.
  const std::size_t kept = length < kReadSize ? length : kReadSize - 1;
  std::memcpy(lineBuffer_.data(), line, kept);
  std::size_t end = kept;
  if (length < kReadSize) lineBuffer_[end++] = '\n';
  lineBuffer_[end] = '\0';
  ++readPosition_;
  return true;
}

void TextCatalogue::cutLineEnd() {
  char* lineFeed = std::strchr(lineBuffer_.data(), '\n');
  if (lineFeed != nullptr) *lineFeed = '\0';
}

bool TextCatalogue::seek(int position) {
  if (!opened_ || lines_.data() == nullptr) return false;
  readPosition_ = position;
  return true;
}

bool TextCatalogue::scanLine() {
  if (!scanning_) return false;
  if (!opened_) {
    open();
    if (!opened_) scanning_ = false;
    return scanning_;
  }
  if (!seek(scanPosition_) || !readLine()) {
    scanning_ = false;
    return false;
  }
  // A lone "#" is an ordinary line; a header needs a name after it.
  if (lineBuffer_[0] == '#' && lineBuffer_[1] != '\n' && lineBuffer_[1] != '\0') {
    addSection();
    if (sections_.back().name == kEndMarker) scanning_ = false;
  }
  scanPosition_ = tell();
  return scanning_;
}

void TextCatalogue::addSection() {
  cutLineEnd();
  CatalogueSection& section = sections_.emplace_back();
  section.name = lineBuffer_.data() + 1;
  section.start = tell();
  section.cursorIndex = 0;
  section.cursorPosition = section.start;
}

CatalogueSection* TextCatalogue::findSection(std::string_view key) {
  for (CatalogueSection& section : sections_)
    if (section.name == key) return &section;
  // Each round reads one line; only a header added in that round can match, since every older one
  // was checked above.
  while (scanning_) {
    const std::size_t count = sections_.size();
    scanLine();
    if (sections_.size() > count && sections_.back().name == key) return &sections_.back();
  }
  return nullptr;
}

bool TextCatalogue::skipLines(int count) {
  for (int i = 0; i < count; ++i)
    if (!readLine()) return false;
  return true;
}

std::string TextCatalogue::getText(std::string_view key, int index) {
  CatalogueSection* section = findSection(key);
  // A negative index has no line; refuse it rather than deliver some other one.
  if (section == nullptr || !opened_ || index < 0) return std::string(kErrorText);
  const bool rewind = index < section->cursorIndex;
  const int from = rewind ? section->start : section->cursorPosition;
  const int skip = rewind ? index : index - section->cursorIndex;
  if (!seek(from) || !skipLines(skip) || !readLine()) return std::string(kErrorText);
  cutLineEnd();
  section->cursorIndex = index + 1;
  section->cursorPosition = tell();
  return std::string(lineBuffer_.data());
}
