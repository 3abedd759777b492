/*
 * Simulates the radio's boot loader as a byte-driven state machine. receive echoes each byte, then
 * hands it to the handler for stage_: menu, selection, access code, two-byte link test, model code
 * and version string, then, for processors with a loader, its length and bytes, and finally
 * frames. Loader and frame bytes pass through descrambler_, which is seeded at the model code and
 * never re-seeded before the restart, so these bytes must arrive complete and in order. In the
 * frames stage FrameDecoder assembles frames and FlashLoader answers them against the shared
 * FlashBank. An end frame returns the monitor to the menu. FaultPlan can silence or refuse each
 * step, and stats_ and trace_ record it.
 */
#include "sim/BootMonitor.h"

#include <cctype>
#include <cstring>

#include "sim/Answer.h"

namespace sim {
namespace {

// Request bytes of the menu; they are checked before the selection lookup, so neither can select a
// processor.
constexpr uint8_t kVersionRequest = 0x05;
constexpr uint8_t kRelease = 0x06;
constexpr uint8_t kLinkZero = 0x00;
constexpr uint8_t kScramblerCounter = 0xA7;
// Sizes of the fixed fields gathered in collected_: the access code, the version string and the
// high-byte-first loader length.
constexpr size_t kAccessCodeLength = 9;
constexpr size_t kVersionStringLength = 8;
constexpr size_t kLengthBytes = 2;
// Model codes the updater derives from the model text of a firmware; a
// processor whose firmware carries none is always sent the middle one.
constexpr uint8_t kModelCodes[] = {99, 30, 40};
// A processor without model text accepts only this code; one with model text accepts any code in
// kModelCodes.
constexpr uint8_t kModelCodeWithoutText = 30;
// What the processors without a loader expect instead of a version.
constexpr char kNoVersion[] = "0.00-000";

// Allowed characters of a loader processor's version string: "1.23 A-B" passes, while any byte
// that is not alphanumeric, '-', '.' or a space fails.
bool versionCharacter(uint8_t c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == ' ';
}

}  // namespace

// loader_ gets the same flash bank, fault plan, counters and trace, so its writes and counts are
// the ones this monitor reports.
BootMonitor::BootMonitor(FlashBank& flash, const VersionReport& report, FaultPlan& faults, SimStats& stats,
                         Trace& trace)
    : flash_(flash),
      report_(report),
      faults_(faults),
      stats_(stats),
      trace_(trace),
      loader_(flash, faults, stats, trace) {}

// The echo is appended before any answer, so in out it always comes first. answeredFrame_ is
// cleared for every byte, and only frames() sets it again. Only the frames stage returns anything
// but Continue.
BootMonitor::Outcome BootMonitor::receive(uint8_t byte, std::vector<uint8_t>& out) {
  ++received_;
  ++stats_.bytesIn;
  answeredFrame_ = false;
  // received_ was already raised, so it is 1-based: with wrongEchoAt = 5 the fifth byte comes back
  // inverted (0x12 echoes as 0xED), and 0 never matches.
  if (!faults_.noEcho) out.push_back(faults_.echoOf(byte, received_));
  if (received_ == faults_.wrongEchoAt) trace_.note("byte %llu: echo changed on purpose",
                                                    static_cast<unsigned long long>(received_));
  switch (stage_) {
    case Stage::Menu: menu(byte, out); break;
    case Stage::AccessCode: accessCode(byte, out); break;
    case Stage::LinkZero: linkZero(byte, out); break;
    case Stage::LinkByte: linkByte(byte, out); break;
    case Stage::ModelCode: modelCode(byte, out); break;
    case Stage::VersionString: versionString(byte, out); break;
    case Stage::LoaderLength: loaderLength(byte, out); break;
    case Stage::LoaderData: loaderData(byte, out); break;
    case Stage::Frames: return frames(byte, out);
  }
  return Outcome::Continue;
}

void BootMonitor::lineClosed() {
  if (stage_ == Stage::LoaderData)
    trace_.note("loader cut short: %zu of %zu bytes", loaderReceived_, loaderLength_);
  // A close between frames costs nothing; only a frame the decoder had started counts as bad.
  if (stage_ == Stage::Frames && decoder_.midFrame()) {
    ++stats_.badFrames;
    trace_.note("frame cut short: the line closed inside it");
  }
  toMenu();
}

// Drops the selection, any partial field and any partial frame. descrambler_ and loader_ keep
// their state, but modelCode re-seeds the first and startFrames restarts the second before either
// is used again.
void BootMonitor::toMenu() {
  stage_ = Stage::Menu;
  processor_ = nullptr;
  collected_.clear();
  decoder_.reset();
}

// Counts the byte as both ignored and unexpected and keeps the stage, so a resend is judged
// afresh; it is reached only from the menu and the link-zero stage.
void BootMonitor::ignore(uint8_t byte) {
  ++stats_.ignoredBytes;
  ++stats_.unexpectedBytes;
  trace_.note("byte %02X ignored in the %s", byte, stage_ == Stage::Menu ? "boot menu" : "hand-shake");
}

// Dereferences processor_, so it is only for stages after a selection. The caller decides whether
// to stay in its stage or go back to the menu.
void BootMonitor::refuse(const char* what, std::vector<uint8_t>& out) {
  trace_.note("%s: %s refused", processor_->title, what);
  out.push_back(kRefused);
}

void BootMonitor::menu(uint8_t byte, std::vector<uint8_t>& out) {
  if (byte == kVersionRequest) {
    ++stats_.versionRequests;
    if (faults_.takeSilence(Request::Version)) {
      trace_.note("version request left unanswered");
      return;
    }
    const VersionReport::Block block = report_.build(flash_);
    out.insert(out.end(), block.begin(), block.end());
    // versionExtra spaces follow the block: 2 appends 0x20 0x20, and 0 appends nothing.
    out.insert(out.end(), static_cast<size_t>(faults_.versionExtra), ' ');
    trace_.note("version request: \"%s\"%s",
                Trace::printable(std::vector<uint8_t>(block.begin(), block.end())).c_str(),
                faults_.versionExtra > 0 ? " with extra bytes" : "");
    return;
  }
  if (byte == kRelease) {
    ++stats_.releases;
    trace_.note("release (06): the updater lets the radio go");
    return;
  }
  // An unknown byte gets only its echo. A silenced selection leaves the menu stage unchanged, so
  // the updater's retry is judged again.
  const Processor* selected = ProcessorTable::bySelection(byte);
  if (!selected) return ignore(byte);
  if (faults_.takeSilence(Request::Select)) {
    trace_.note("selection of %s left unanswered", selected->title);
    return;
  }
  processor_ = selected;
  collected_.clear();
  // sinceVerdict_ restarts here, so a first refusal can come only after nine code bytes.
  sinceVerdict_ = 0;
  stage_ = Stage::AccessCode;
  out.push_back(kAccepted);
  trace_.note("%s selected", selected->title);
}

// The last nine bytes are matched, so stray bytes before a code only cost
// one refusal, after which the updater's next try succeeds.
void BootMonitor::accessCode(uint8_t byte, std::vector<uint8_t>& out) {
  // collected_ is a sliding window over the last nine bytes: after eleven bytes it holds the third
  // through the eleventh.
  collected_.push_back(byte);
  if (collected_.size() > kAccessCodeLength) collected_.erase(collected_.begin());
  ++sinceVerdict_;
  const bool match = collected_.size() == kAccessCodeLength &&
                     std::memcmp(collected_.data(), processor_->accessCode, kAccessCodeLength) == 0;
  // A match is answered at once. Without one, a verdict waits until nine bytes have arrived since
  // the last, so a wrong code costs one refusal per nine bytes, not one per byte.
  if (!match && sinceVerdict_ < kAccessCodeLength) return;
  sinceVerdict_ = 0;
  const std::string code = Trace::printable(collected_);
  // The window is emptied after every verdict, so the next attempt starts from nothing.
  collected_.clear();
  // A planned refusal wins over silence. A refusal here keeps the access-code stage, unlike the
  // later refusals, so the updater can send the code again.
  if (!match || faults_.refuses(Request::Access)) {
    refuse(("access code \"" + code + "\"").c_str(), out);
    return;
  }
  if (faults_.takeSilence(Request::Access)) {
    trace_.note("%s: access code left unanswered", processor_->title);
    return;
  }
  stage_ = Stage::LinkZero;
  out.push_back(kCodeAccepted);
  trace_.note("%s: access code accepted", processor_->title);
}

void BootMonitor::linkZero(uint8_t byte, std::vector<uint8_t>& out) {
  // Anything but 0x00 is ignored while the stage waits; the answer is the 0x00 itself.
  if (byte != kLinkZero) return ignore(byte);
  if (faults_.takeSilence(Request::Zero)) {
    trace_.note("link test 00 left unanswered");
    return;
  }
  stage_ = Stage::LinkByte;
  out.push_back(kLinkZero);
}

// Every byte is accepted and answered with its complement, so 0x3C answers 0xC3. The byte is kept
// to seed the descrambler.
void BootMonitor::linkByte(uint8_t byte, std::vector<uint8_t>& out) {
  if (faults_.takeSilence(Request::Link)) {
    trace_.note("link test byte %02X left unanswered", byte);
    return;
  }
  link_ = byte;
  stage_ = Stage::ModelCode;
  out.push_back(static_cast<uint8_t>(byte ^ 0xFF));
  trace_.note("link test byte %02X answered %02X", byte, byte ^ 0xFF);
}

bool BootMonitor::modelAccepted(uint8_t code) const {
  if (!processor_->hasModelText) return code == kModelCodeWithoutText;
  for (uint8_t known : kModelCodes)
    if (code == known) return true;
  return false;
}

// A refused code ends the hand-shake. A silenced one keeps the stage, so the next byte is read as
// a model code again.
void BootMonitor::modelCode(uint8_t byte, std::vector<uint8_t>& out) {
  if (!modelAccepted(byte) || faults_.refuses(Request::Model)) {
    refuse(("model code " + std::to_string(byte)).c_str(), out);
    return toMenu();
  }
  if (faults_.takeSilence(Request::Model)) {
    trace_.note("model code %u left unanswered", byte);
    return;
  }
  // Everything from here to the restart is scrambled, seeded by the model
  // code and the link test byte.
  descrambler_.seed(static_cast<uint8_t>(byte ^ link_), kScramblerCounter);
  stage_ = Stage::VersionString;
  collected_.clear();
  out.push_back(kAccepted);
  trace_.note("%s: model code %u accepted", processor_->title, byte);
}

// Called with exactly eight bytes collected. A processor without a loader needs the exact
// kNoVersion text; the others take any eight characters that versionCharacter allows.
bool BootMonitor::versionAccepted() const {
  if (!processor_->hasLoader)
    return std::memcmp(collected_.data(), kNoVersion, kVersionStringLength) == 0;
  for (uint8_t c : collected_)
    if (!versionCharacter(c)) return false;
  return true;
}

// The eight bytes are judged raw, not descrambled. A refusal returns to the menu. Silence keeps
// the stage with collected_ emptied, so the next eight bytes are judged anew.
void BootMonitor::versionString(uint8_t byte, std::vector<uint8_t>& out) {
  collected_.push_back(byte);
  if (collected_.size() < kVersionStringLength) return;
  const std::string text = Trace::printable(collected_);
  if (!versionAccepted() || faults_.refuses(Request::VersionString)) {
    refuse(("version string \"" + text + "\"").c_str(), out);
    return toMenu();
  }
  collected_.clear();
  if (faults_.takeSilence(Request::VersionString)) {
    trace_.note("version string \"%s\" left unanswered", text.c_str());
    return;
  }
  out.push_back(kAccepted);
  trace_.note("%s: version string \"%s\" accepted", processor_->title, text.c_str());
  // A loader processor waits for the loader's length next. The others go straight to frames, where
  // startFrames sends their second 0xAA.
  if (processor_->hasLoader) {
    stage_ = Stage::LoaderLength;
    return;
  }
  startFrames(Request::Ready, out);
}

void BootMonitor::loaderLength(uint8_t byte, std::vector<uint8_t>& out) {
  collected_.push_back(byte);
  if (collected_.size() < kLengthBytes) return;
  // The length is big-endian: 0x04 0x00 gives 1024. Zero, or anything above kMaxLoader, is refused
  // back to the menu.
  const size_t length = (size_t{collected_[0]} << 8) | collected_[1];
  if (length == 0 || length > kMaxLoader) {
    refuse(("loader of " + std::to_string(length) + " bytes").c_str(), out);
    return toMenu();
  }
  // The two bytes are the answer, so they are copied before collected_ is cleared. Under silence
  // the stage stays, and the next two bytes are read as a length again.
  const std::vector<uint8_t> echoed = collected_;
  collected_.clear();
  if (faults_.takeSilence(Request::Length)) {
    trace_.note("loader length left unanswered");
    return;
  }
  loaderLength_ = length;
  loaderReceived_ = 0;
  loaderSum_ = 0;
  stage_ = Stage::LoaderData;
  out.insert(out.end(), echoed.begin(), echoed.end());
  trace_.note("%s: loader of %zu bytes announced", processor_->title, length);
}

void BootMonitor::loaderData(uint8_t byte, std::vector<uint8_t>& out) {
  // Each byte is descrambled only to add it to a wrapping 16-bit sum (0xFFFF + 0x02 gives 0x0001);
  // the loader's bytes themselves are not kept.
  loaderSum_ = static_cast<uint16_t>(loaderSum_ + descrambler_.plain(byte));
  ++stats_.of(processor_->number).loaderBytes;
  if (++loaderReceived_ < loaderLength_) return;
  trace_.note("%s: loader received, %zu bytes, sum %04X", processor_->title, loaderLength_, loaderSum_);
  // The descrambler is not re-seeded, so the first frame byte continues the key stream of the
  // loader.
  startFrames(Request::Loader, out);
}

// The loader erases the application pass, then says it is ready (for the
// processors without a loader that is a second 0xAA after the version string).
void BootMonitor::startFrames(Request ready, std::vector<uint8_t>& out) {
  // The pass is erased and the stage is set before the ready answer, so a silenced ready still
  // leaves the monitor waiting for frames.
  loader_.begin(*processor_);
  stage_ = Stage::Frames;
  decoder_.reset();
  if (faults_.takeSilence(ready)) {
    trace_.note("%s: %s left unanswered", processor_->title, requestName(ready));
    return;
  }
  out.push_back(kAccepted);
}

BootMonitor::Outcome BootMonitor::frames(uint8_t byte, std::vector<uint8_t>& out) {
  // A failed frame is refused here and never reaches the loader; a pending byte gets only its
  // echo.
  switch (decoder_.push(descrambler_.plain(byte))) {
    case FrameDecoder::Result::Pending:
      return Outcome::Continue;
    case FrameDecoder::Result::Failed:
      ++stats_.badFrames;
      ++stats_.unexpectedBytes;
      trace_.note("%s: bad frame (%s)", processor_->title, frameFailureText(decoder_.failure()));
      out.push_back(kRefused);
      answeredFrame_ = true;
      return Outcome::Continue;
    case FrameDecoder::Result::Frame:
      break;
  }
  // out already holds this byte's echo. Anything the loader appends beyond it is the answer, so a
  // silenced frame leaves answeredFrame_ false.
  const size_t echoed = out.size();
  switch (loader_.onFrame(decoder_.frame(), out)) {
    case FlashLoader::Outcome::Continue:
      answeredFrame_ = out.size() > echoed;
      return Outcome::Continue;
    // A vanish keeps the stage and the selection, unlike a restart.
    case FlashLoader::Outcome::Vanish:
      return Outcome::Vanish;
    case FlashLoader::Outcome::Restart:
      break;
  }
  ++stats_.restarts;
  // Read before toMenu clears processor_.
  const bool vanishes = processor_->vanishesOnRestart;
  toMenu();
  return vanishes ? Outcome::RestartVanish : Outcome::RestartStay;
}

}  // namespace sim
