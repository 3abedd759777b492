#include "serial/FatalError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void writeToStandardError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// Atomic: the error may come from the worker thread while the handler is set.
std::atomic<FatalErrorHandler>& installedHandler() {
  static std::atomic<FatalErrorHandler> installed{&writeToStandardError};
  return installed;
}

}  // namespace

void setFatalErrorHandler(FatalErrorHandler handler) {
  installedHandler() = handler != nullptr ? handler : &writeToStandardError;
}

void fatalError(const std::string& text) {
  installedHandler().load()(text);
  std::abort();
}
