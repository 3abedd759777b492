/*
 * Writes a run's trace to a file created private to its owner, one line per call. Each line holds
 * the milliseconds since construction, a kind padded to five characters and the text. The
 * constructor keeps the reason when the file cannot be made, and from then on every write is
 * silently dropped. Each line is flushed at once, and the first line that cannot be written is
 * reported once through the loss handler.
 */
#include "update/WireTrace.h"

#include <cerrno>
#include <sstream>
#include <system_error>

#include "platform/PrivateFile.h"

// Private: the trace holds what the radio said.
WireTrace::WireTrace(const std::string& path, LossHandler lost) : path_(path), lost_(std::move(lost)) {
  std::error_code error;
  file_ = platform::createPrivateFile(path, error);
  // error_ stays empty when the file was made, so an empty error() means a usable trace.
  if (file_ == nullptr) error_ = path + ": " + error.message();
}

WireTrace::~WireTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

// Two lowercase digits per byte with single spaces between them, so {0x05, 0xAB} gives "05 ab" and
// an empty span gives "".
std::string WireTrace::hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

void WireTrace::line(const char* kind, const std::string& text) {
  if (file_ == nullptr) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun_).count();
  // Flushed: a run that ends badly keeps its trace.
  const bool written =
      std::fprintf(file_, "%10lld ms  %-5s %s\n", static_cast<long long>(ms), kind, text.c_str()) >= 0 &&
      std::fflush(file_) == 0;
  // incomplete_ stays set once it is set, so a full disk produces one notice and not one per line;
  // later lines are still attempted.
  if (written || incomplete_) return;
  incomplete_ = true;
  // errno is read straight after the failed call, before anything else can change it.
  const std::string why = std::error_code(errno, std::generic_category()).message();
  if (lost_) lost_("Cannot write the trace " + path_ + ": " + why + "; it is incomplete from here on.");
}

void WireTrace::bytesSent(std::span<const uint8_t> bytes) { bytesLine("sent", bytes); }

void WireTrace::bytesReceived(std::span<const uint8_t> bytes) { bytesLine("recv", bytes); }

void WireTrace::bytesLine(const char* direction, std::span<const uint8_t> bytes) {
  std::string text = "[";
  text += std::to_string(bytes.size());
  text += "] ";
  text += hex(bytes);
  line(direction, text);
}

void WireTrace::stateChanged(SequencerState state) {
  std::ostringstream text;
  text << state;
  line("state", text.str());
}

void WireTrace::event(Event event) {
  std::ostringstream text;
  text << event;
  line("event", text.str());
}

void WireTrace::failure(const FailureRecord& failure) { line("fail", failure.line()); }

void WireTrace::note(const std::string& text) { line("note", text); }
