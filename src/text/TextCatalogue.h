#pragma once

#include <array>
#include <deque>
#include <span>
#include <string>
#include <string_view>

// One section met by the catalogue's scan: its name, where its lines start,
// and a cursor so that asking for lines in turn reads each line only once.
struct CatalogueSection {
  std::string name;        // the header text after "#", byte for byte
  int start = 0;           // source position of the section's line 0
  int cursorIndex = 0;     // one more than the index last delivered
  int cursorPosition = 0;  // source position of line cursorIndex
};

// The text catalogue: named sections of lines, looked up by section key and
// line index. The source is scanned lazily, only as far as the first header
// that carries the key asked for, and never twice.
class TextCatalogue {
 public:
  static constexpr std::string_view kErrorText = "**** ERROR !!! ****";

  TextCatalogue() = default;
  TextCatalogue(const TextCatalogue&) = delete;
  TextCatalogue& operator=(const TextCatalogue&) = delete;

  // Borrows the line array (it must outlive the catalogue). Returns 1 when
  // accepted, 0 with nothing changed when a source was already set.
  int setLines(std::span<const char* const> lines);

  // Line `index` (0-based) after the header "#key", or kErrorText when no
  // header carries the key, the index is negative or the line cannot be read.
  // The index is not bounded by the section: it counts every line that follows.
  std::string getText(std::string_view key, int index);

 private:
  // One read delivers at most this many characters; the rest of a longer line is lost.
  static constexpr int kReadSize = 1023;

  void open();
  bool readLine();
  void cutLineEnd();
  bool seek(int position);
  int tell() const { return readPosition_; }
  bool scanLine();
  void addSection();
  CatalogueSection* findSection(std::string_view key);
  bool skipLines(int count);

  int sourceKind_ = 0;  // 0 no source yet, 1 line array
  bool opened_ = false;
  std::span<const char* const> lines_;
  int readPosition_ = 0;
  std::array<char, kReadSize + 1> lineBuffer_{};
  int scanPosition_ = 0;
  std::deque<CatalogueSection> sections_;  // in text order; a deque keeps records in place
  bool scanning_ = true;
};
