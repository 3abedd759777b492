/*
 * The chosen port is kept only when it lies within the environment's limits.
 */
#include "app/clsEnviron.h"

clsEnviron::clsEnviron(const char* mutexName) : lock_(mutexName) {}

int clsEnviron::SetComPort(int n) {
  if (n >= GetComMin() && n <= GetComMax()) comPort_ = n;
  return comPort_;
}
