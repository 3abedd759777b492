// Opens the device named on the command line as the program does, and says
// on standard error why it could not: the permission test runs it as
// another user. Exit status 0 when the open failed and was described.
#include <cstdio>

#include "platform/OpenFailureDescription.h"
#include "platform/SerialDevice.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
    return 2;
  }
  platform::SerialDevice device;
  if (device.open(argv[1])) return 1;
  std::fprintf(stderr, "%s\n", platform::describeOpenFailure(argv[1], device.lastOpenError()).c_str());
  return 0;
}
