/*
 * Plays the radio on the master side of a pty in a thread of its own. It logs each byte the
 * updater sends together with the slave's raw-ness and output speed, and answers with the echo
 * plus a blank version block for each version request. finish and the destructor both stop and
 * join the thread. finish returns the log only after the join, so arrivals_ is no longer being
 * written when the caller reads it. releaseFaults then judges that log.
 */
#include "support/EchoingPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "support/PtyPort.h"

namespace {

constexpr uint8_t kVersionRequest = 0x05;
constexpr uint8_t kReleaseByte = 0x06;
constexpr int kPollMs = 5;
constexpr size_t kChunk = 4096;
constexpr size_t kFaultsShown = 6;
// Every processor's placeholder: a radio whose flash is blank.
constexpr char kBlankVersionBlock[] = "X.XX-EXXX.XX-XXXX.XX-XXX            ";
constexpr size_t kVersionBlockSize = 36;
// sizeof counts the string's terminator, so the block itself is 36 bytes and the terminator is
// never sent.
static_assert(sizeof kBlankVersionBlock == kVersionBlockSize + 1);

}  // namespace

bool isRawTerminal(const termios& t) {
  // A terminal counts as raw only when none of these local or input flags is set, output
  // processing is off and the character size is 8 bits.
  const bool lineDiscipline = t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  const bool translation = t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK | BRKINT);
  return !lineDiscipline && !translation && !(t.c_oflag & OPOST) && (t.c_cflag & CSIZE) == CS8;
}

EchoingPeer::EchoingPeer(PtyPort& pty) : pty_(pty) {
  // A line that bounces fills the terminal's input; the peer must never
  // block on it.
  fcntl(pty_.masterFd(), F_SETFL, fcntl(pty_.masterFd(), F_GETFL) | O_NONBLOCK);
  // The thread starts last, after the descriptor has been made nonblocking.
  thread_ = std::thread([this] { serve(); });
}

EchoingPeer::~EchoingPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<EchoingPeer::Arrival> EchoingPeer::finish(std::chrono::milliseconds linger) {
  std::this_thread::sleep_for(linger);
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return arrivals_;
}

void EchoingPeer::serve() {
  uint8_t chunk[kChunk];
  while (!stop_) {
    pollfd wait{pty_.masterFd(), POLLIN, 0};
    // The 5 ms poll bounds how long serve takes to notice stop_.
    if (poll(&wait, 1, kPollMs) <= 0 || !(wait.revents & POLLIN)) continue;
    const long got = read(pty_.masterFd(), chunk, sizeof chunk);
    if (got <= 0) continue;
    // The settings are read once per chunk, after the read, so every byte of a chunk is logged
    // with the settings in force at that moment.
    const termios line = pty_.slaveSettings();
    for (long i = 0; i < got; ++i) arrivals_.push_back({chunk[i], isRawTerminal(line), cfgetospeed(&line)});
    const std::vector<uint8_t> reply = answerTo(chunk, got);
    std::this_thread::sleep_for(kBridgeLatency);
    // What the terminal has no room for is lost, as on a full line.
    [[maybe_unused]] const ssize_t sent = write(pty_.masterFd(), reply.data(), reply.size());
  }
}

// Every byte comes back first, then the version block for each request.
std::vector<uint8_t> EchoingPeer::answerTo(const uint8_t* bytes, long count) {
  std::vector<uint8_t> reply(bytes, bytes + count);
  // For example, a chunk {05, 05} gives 2 echo bytes and two 36-byte blocks, 74 bytes in all.
  for (long i = 0; i < count; ++i)
    if (bytes[i] == kVersionRequest) reply.insert(reply.end(), kBlankVersionBlock, kBlankVersionBlock + kVersionBlockSize);
  return reply;
}

std::vector<std::string> releaseFaults(const std::vector<EchoingPeer::Arrival>& arrivals) {
  std::vector<std::string> faults;
  const auto note = [&](size_t at, const char* what) {
    char line[96];
    std::snprintf(line, sizeof line, "byte %zu (0x%02X): %s", at, arrivals[at].byte, what);
    faults.emplace_back(line);
  };
  for (size_t i = 0; i < arrivals.size(); ++i) {
    const bool last = i + 1 == arrivals.size();
    // Only the final arrival must be the release byte, and every one before it must be a version
    // request. One byte can give up to three faults.
    const uint8_t expected = last ? kReleaseByte : kVersionRequest;
    if (arrivals[i].byte != expected) note(i, last ? "not the release byte" : "not a version request");
    if (!arrivals[i].raw) note(i, "came while the terminal was not raw");
    if (arrivals[i].speed != B38400) note(i, "came at another speed than 38400 baud");
  }
  // With no arrivals the loop adds nothing, so this line is the only fault.
  if (arrivals.empty()) faults.emplace_back("nothing came, not even the release byte");
  // Keeps the first six faults and sums up the rest, for example 10 faults give six lines plus
  // "and 4 more, of N bytes".
  if (faults.size() > kFaultsShown) {
    const size_t more = faults.size() - kFaultsShown;
    faults.resize(kFaultsShown);
    faults.push_back("and " + std::to_string(more) + " more, of " + std::to_string(arrivals.size()) + " bytes");
  }
  return faults;
}
