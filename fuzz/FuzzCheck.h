#pragma once

#include <cstdio>
#include <cstdlib>

// A property the input broke: libFuzzer keeps the input as a crash.
inline void fuzzCheck(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}
