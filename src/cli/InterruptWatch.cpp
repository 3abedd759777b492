#include "cli/InterruptWatch.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> interrupts{0};

// Re-armed first: on Windows the runtime resets the handler to the default
// before calling it, and a second Ctrl-C would end the program on the spot
// instead of stopping it cleanly. (The C standard allows this one call.)
extern "C" void countInterrupt(int signal) {
  std::signal(signal, countInterrupt);
  interrupts.fetch_add(1);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupts = 0;
  std::signal(SIGINT, countInterrupt);
}

InterruptWatch::~InterruptWatch() { std::signal(SIGINT, SIG_DFL); }

int InterruptWatch::take() { return interrupts.exchange(0); }
