#include "cli/InterruptWatch.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> interrupts{0};

extern "C" void countInterrupt(int) { interrupts.fetch_add(1); }

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupts = 0;
  std::signal(SIGINT, countInterrupt);
}

InterruptWatch::~InterruptWatch() { std::signal(SIGINT, SIG_DFL); }

int InterruptWatch::take() { return interrupts.exchange(0); }
