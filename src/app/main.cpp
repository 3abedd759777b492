#include "app/ProgramEntry.h"
#include "update/AppEnvironment.h"
#include "text/BuiltInCatalogue.h"
#include "text/TextCatalogue.h"

namespace {

// Both live for the whole run: the environment first, so that the
// single-instance lock is taken before anything else and released last.
AppEnvironment environment(AppEnvironment::kMutexName);
TextCatalogue catalogue;

}  // namespace

int main(int argc, char** argv) { return programEntry(argc, argv, environment, catalogue, kBuiltInCatalogue); }
