// What the windows cost the machine: process CPU time over wall time while
// the main window waits on its instructions screen and while it writes a
// blank simulated radio, and the peak resident memory of a whole update.
// A timing program, not a test: run it by hand (offscreen or on a display).
#include <sys/resource.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchClock.h"
#include "update/Screen.h"
#include "ui/UpdateWindows.h"

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Seconds;

constexpr int kIdleSeconds = 10;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SimulatedRadio radio({"--restart-ms", "1000"});
  if (!radio.started) {
    std::fprintf(stderr, "the simulated radio did not start\n");
    return 1;
  }
  UpdateWindows w(DEVFINDER_LIBRARY);
  w.Agree();
  RunFor(1000);
  std::printf("resident on screen %s: %ld KiB\n", screenName(w.form->currentScreen()), ResidentKilobytes());

  const double idleCpu = CpuSeconds();
  const Clock::time_point idleStart = Clock::now();
  RunFor(kIdleSeconds * 1000);
  const double idleWall = Seconds(Clock::now() - idleStart);
  std::printf("waiting on screen 1: %.2f s CPU in %.1f s = %.2f %% of one core\n",
              CpuSeconds() - idleCpu, idleWall, 100 * (CpuSeconds() - idleCpu) / idleWall);

  w.start()->click();
  if (!RunUntil([&] { return w.form->currentScreen() == Screen::UpdateQuestion; }, 20000)) return 1;
  w.start()->click();

  // Only the time on the writing screens counts, not the restarts between.
  double writingCpu = 0, writingWall = 0;
  double lastCpu = CpuSeconds();
  Clock::time_point lastLook = Clock::now();
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    const double cpu = CpuSeconds();
    const Clock::time_point now = Clock::now();
    if (isWritingScreen(w.form->currentScreen())) {
      writingCpu += cpu - lastCpu;
      writingWall += Seconds(now - lastLook);
    }
    lastCpu = cpu;
    lastLook = now;
  });
  look.start(50);
  const bool finished = RunUntil([&] { return w.form->currentScreen() >= Screen::Completed; }, 300000);
  look.stop();
  std::printf("writing: %.2f s CPU in %.1f s on the writing screens = %.1f %% of one core\n",
              writingCpu, writingWall, 100 * writingCpu / writingWall);
  std::printf("ended on screen %s; peak resident memory of the whole run: %ld KiB\n",
              screenName(w.form->currentScreen()), PeakKilobytes());
  return finished && w.form->currentScreen() == Screen::Completed ? 0 : 1;
}
