/*
 * Keeps the COM port inside the platform's range by ignoring requests outside it.
 */
#include "update/AppEnvironment.h"

AppEnvironment::AppEnvironment(const char* mutexName) : lock_(mutexName) {}

int AppEnvironment::setComPort(int n) {
  if (n >= getComMin() && n <= getComMax()) comPort_ = n;
  return comPort_;
}
