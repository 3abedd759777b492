#include "cli/InterruptWatch.h"

#include <atomic>
#include <csignal>
#include <iostream>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

std::atomic<int> interrupts{0};
std::atomic<bool> termination{false};

// Re-armed first: on Windows the runtime resets the handler to the default
// before calling it, and a second Ctrl-C would end the program on the spot
// instead of stopping it cleanly. (The C standard allows this one call.)
extern "C" void countInterrupt(int signal) {
  std::signal(signal, countInterrupt);
  interrupts.fetch_add(1);
}

extern "C" void noteTermination(int signal) {
  std::signal(signal, noteTermination);
  termination = true;
}

// Whether a signal has come that answers a question with no.
bool signalled() { return interrupts.exchange(0) > 0 || termination.exchange(false); }

#ifndef _WIN32
// How often a wait for the terminal looks at the signals.
constexpr int kPollMs = 50;

// The signals that would end the process while the output cannot be seen.
constexpr int kIgnored[] = {SIGHUP, SIGPIPE};
#endif

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupts = 0;
  termination = false;
  std::signal(SIGINT, countInterrupt);
  std::signal(SIGTERM, noteTermination);
#ifndef _WIN32
  for (const int signal : kIgnored) std::signal(signal, SIG_IGN);
#endif
}

// SIGHUP and SIGPIPE stay ignored: output that could not be written is
// still buffered when the process ends, and its last flush would end it
// by SIGPIPE after the update's result is known.
InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

int InterruptWatch::take() { return interrupts.exchange(0); }

bool InterruptWatch::terminated() const { return termination; }

#ifdef _WIN32
// The console ends the read itself when Ctrl-C is pressed.
std::optional<std::string> InterruptWatch::readLine() {
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (signalled() || !read) return std::nullopt;
  return line;
}
#else
// Byte by byte from the descriptor, between looks at the signals: a read
// that waited could not be cut short by Ctrl-C, since the handler lets
// interrupted calls resume.
std::optional<std::string> InterruptWatch::readLine() {
  std::string line;
  for (;;) {
    if (signalled()) return std::nullopt;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (byte == '\n') return line;
    line += byte;
  }
}
#endif
