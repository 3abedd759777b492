#include "sim/Simulator.h"

#include <poll.h>

#include <cstdio>
#include <ctime>

namespace sim {
namespace {

volatile std::sig_atomic_t gStop = 0;

void onStopSignal(int) { gStop = 1; }

// How long a restarting processor stays once its last echo is out, for an
// updater that reads it but does not close the port (the updater proper
// closes it at once, and the radio then goes at once).
constexpr auto kLeaveGrace = std::chrono::milliseconds(1000);
constexpr size_t kReadChunk = 4096;
// The exit status of a run in which the radio saw bytes no radio should see.
constexpr int kStrayBytesStatus = 3;

timespec toTimespec(std::chrono::nanoseconds ns) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(ns);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((ns - seconds).count())};
}

}  // namespace

Simulator::Simulator(SimOptions options)
    : options_(std::move(options)),
      monitor_(flash_, options_.report, options_.faults, stats_, trace_),
      output_(options_.pace ? OutputQueue::byteTime(SimOptions::kLineBaud) : std::chrono::nanoseconds{},
              std::chrono::milliseconds(options_.latencyMs)),
      entry_(options_.port, options_.name) {}

int Simulator::run() {
  // The stop signals are only let in while the loop waits, so a stop can
  // never fall between a check and the wait.
  sigset_t stops;
  sigset_t waitMask;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, &waitMask);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  if (!setUp(error)) {
    std::fprintf(stderr, "zr5310-sim: %s\n", error.c_str());
    entry_.withdraw();
    return 2;
  }
  loop(waitMask);
  if (!tearDown()) return 1;
  return strayVerdict();
}

bool Simulator::setUp(std::string& error) {
  if (!options_.logPath.empty() && !trace_.open(options_.logPath)) {
    error = "cannot write " + options_.logPath;
    return false;
  }
  if (!flash_.load(options_.loads, trace_, error)) return false;
  if (options_.secondRadio != 0) {
    secondEntry_ = std::make_unique<PortEntry>(options_.secondRadio, options_.name);
    if (!secondPty_.open(error) || !secondEntry_->publish(secondPty_.devicePath(), error)) return false;
    trace_.note("second radio at %s", secondEntry_->linkPath().c_str());
  }
  return appear(error);
}


bool Simulator::appear(std::string& error) {
  if (!pty_.open(error) || !entry_.publish(pty_.devicePath(), error)) {
    pty_.close();
    return false;
  }
  monitor_.toMenu();
  trace_.note("radio at %s -> %s, named \"%s\"", entry_.linkPath().c_str(), pty_.devicePath().c_str(),
              options_.name.c_str());
  say("ready COM" + std::to_string(options_.port) + " " + pty_.devicePath());
  return true;
}

void Simulator::vanish(const char* why) {
  entry_.withdraw();
  pty_.close();
  output_.clear();
  monitor_.toMenu();
  leaving_ = false;
  leaveAt_.reset();
  ++stats_.vanishes;
  if (options_.faults.noReturn) {
    returnAt_.reset();
  } else {
    returnAt_ = Clock::now() + std::chrono::milliseconds(options_.restartMs);
  }
  trace_.note("the radio vanishes (%s)%s", why, options_.faults.noReturn ? " for good" : "");
  say("gone COM" + std::to_string(options_.port));
}

void Simulator::loop(const sigset_t& waitMask) {
  while (!gStop) {
    if (returnAt_ && Clock::now() >= *returnAt_) {
      returnAt_.reset();
      std::string error;
      if (!appear(error)) {
        std::fprintf(stderr, "zr5310-sim: %s\n", error.c_str());
        return;
      }
      ++stats_.returns;
    }
    pollfd fds[2] = {};
    nfds_t count = 0;
    // One reading of the clock for both decisions: with two, a byte falling due
    // between them would get neither POLLOUT nor a time-out, and the radio
    // would fall silent until the updater sent something.
    const Clock::time_point now = Clock::now();
    if (pty_.isOpen()) {
      fds[count++] = {pty_.watchFd(), POLLIN, 0};
      // While nobody holds the port the master reports a hang-up without end.
      const auto due = output_.nextDue();
      const short out = due && *due <= now ? POLLOUT : 0;
      if (pty_.updaterHasPort()) fds[count++] = {pty_.masterFd(), static_cast<short>(POLLIN | out), 0};
    }
    const auto timeout = pollTimeout(now);
    const timespec wait = toTimespec(timeout.value_or(std::chrono::nanoseconds{}));
    ::ppoll(fds, count, timeout ? &wait : nullptr, &waitMask);
    if (pty_.isOpen()) serviceLine();
  }
}

std::optional<std::chrono::nanoseconds> Simulator::pollTimeout(Clock::time_point now) const {
  std::optional<Clock::time_point> wake;
  const auto consider = [&](std::optional<Clock::time_point> t) {
    if (t && (!wake || *t < *wake)) wake = t;
  };
  const auto due = output_.nextDue();
  if (due && *due > now) consider(due);
  consider(returnAt_);
  consider(leaveAt_);
  if (!wake) return std::nullopt;
  return std::max(std::chrono::nanoseconds{}, std::chrono::nanoseconds(*wake - now));
}

void Simulator::serviceLine() {
  if (pty_.takeLineClosed()) {
    // What was sent before the close still counts; but once the updater has
    // opened the port again, what waits was sent, all or in part, in its new
    // session, and is taken after the close like everything sent later.
    if (!pty_.updaterHasPort()) takeInput();
    if (!pty_.isOpen()) return;
    ++stats_.lineCloses;
    trace_.note("the updater closed the port");
    if (leaving_) return vanish("restart");
    monitor_.lineClosed();
    output_.clear();
    turnaround_.reset();
  }
  takeInput();
  if (!pty_.isOpen()) return;
  sendDue();
  finishRestart();
}

void Simulator::takeInput() {
  uint8_t buffer[kReadChunk];
  std::vector<uint8_t> out;
  for (;;) {
    const long n = pty_.read(buffer, sizeof buffer);
    if (n <= 0) return;
    checkLine(n);
    for (long i = 0; i < n; ++i) {
      if (leaving_) {
        ++stats_.ignoredBytes;
        ++stats_.unexpectedBytes;
        continue;  // the processor is restarting
      }
      out.clear();
      const Clock::time_point now = Clock::now();
      turnaround_.byteCame(now);
      const BootMonitor::Outcome outcome = monitor_.receive(buffer[i], out);
      if (monitor_.answeredFrame()) turnaround_.answered(stats_.of(monitor_.processor()->number));
      stats_.bytesOut += out.size();
      output_.push(out, now);
      handle(outcome);
      if (!pty_.isOpen()) return;  // vanished: the rest is lost
    }
  }
}

void Simulator::checkLine(long count) {
  if (pty_.rawAtLinkSpeed()) return;
  stats_.notRawBytes += static_cast<uint64_t>(count);
  trace_.note("%ld bytes came while the updater's terminal was not raw at 38400 baud", count);
}

int Simulator::strayVerdict() const {
  if (!stats_.sawStrayBytes() || options_.allowStray) return 0;
  std::fprintf(stderr,
               "zr5310-sim: %llu bytes came while the terminal was not raw at 38400 baud, %llu bytes were not "
               "expected\n",
               static_cast<unsigned long long>(stats_.notRawBytes),
               static_cast<unsigned long long>(stats_.unexpectedBytes));
  return kStrayBytesStatus;
}

void Simulator::handle(BootMonitor::Outcome outcome) {
  switch (outcome) {
    case BootMonitor::Outcome::Continue:
      return;
    case BootMonitor::Outcome::RestartStay:
      trace_.note("restarted; the port stays");
      return;
    case BootMonitor::Outcome::RestartVanish:
      leaving_ = true;
      trace_.note("restarting; the port goes once the updater closes it or its echo has been out a while");
      return;
    case BootMonitor::Outcome::Vanish:
      return vanish("fault");
  }
}

void Simulator::sendDue() {
  const Clock::time_point now = Clock::now();
  const std::vector<uint8_t> bytes = output_.due(now);
  if (bytes.empty()) return;
  const long n = pty_.write(bytes.data(), bytes.size());
  if (n <= 0) return;
  const Clock::time_point lastDue = output_.dueAt(static_cast<size_t>(n) - 1);
  output_.drop(static_cast<size_t>(n));
  if (output_.empty()) turnaround_.drained(now, lastDue);
}

void Simulator::finishRestart() {
  if (!leaving_) return;
  if (!leaveAt_) {
    if (output_.empty()) leaveAt_ = Clock::now() + kLeaveGrace;
    return;
  }
  if (Clock::now() >= *leaveAt_) vanish("restart");
}

bool Simulator::tearDown() {
  entry_.withdraw();
  if (secondEntry_) secondEntry_->withdraw();
  if (pty_.isOpen()) monitor_.lineClosed();
  pty_.close();
  secondPty_.close();
  trace_.note("stopped");
  bool ok = true;
  std::string error;
  if (!options_.dumpDir.empty() && !flash_.dump(options_.dumpDir, error)) {
    std::fprintf(stderr, "zr5310-sim: %s\n", error.c_str());
    ok = false;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
  const std::string json = stats_.toJson(static_cast<uint64_t>(elapsed.count()));
  if (options_.summaryPath.empty()) {
    say(json);
    return ok;
  }
  std::FILE* file = std::fopen(options_.summaryPath.c_str(), "w");
  if (!file || std::fprintf(file, "%s\n", json.c_str()) < 0) {
    std::fprintf(stderr, "zr5310-sim: cannot write %s\n", options_.summaryPath.c_str());
    ok = false;
  }
  if (file) std::fclose(file);
  return ok;
}

void Simulator::say(const std::string& line) const {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace sim
