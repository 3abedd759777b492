// zr5310-sim: the radio's boot loader on a pseudo-terminal, for tests and the demo.
#include <cstdio>
#include <cstdlib>

#include "platform/PortPath.h"
#include "sim/SimOptions.h"
#include "sim/Simulator.h"

int main(int argc, char** argv) {
  sim::SimOptions options;
  std::string error;
  switch (sim::SimOptions::parse(argc, argv, options, error)) {
    case sim::SimOptions::Parse::Help:
      std::fputs(sim::SimOptions::helpText(), stdout);
      return 0;
    case sim::SimOptions::Parse::Error:
      std::fprintf(stderr, "zr5310-sim: %s (see --help)\n", error.c_str());
      return 2;
    case sim::SimOptions::Parse::Run:
      break;
  }
  // The port directory rule lives in one place; --port-dir feeds it.
  if (!options.portDir.empty()) setenv("ZR5310_PORT_DIR", options.portDir.c_str(), 1);
  if (platform::portDirectory().empty()) {
    std::fprintf(stderr, "zr5310-sim: no port directory (--port-dir or ZR5310_PORT_DIR)\n");
    return 2;
  }
  sim::Simulator simulator(std::move(options));
  return simulator.run();
}
