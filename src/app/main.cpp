#include "app/ProgramEntry.h"
#include "app/clsEnviron.h"
#include "text/OvlLines.h"
#include "text/clsGTex.h"

namespace {

// Both live for the whole run: the environment first, so that the
// single-instance lock is taken before anything else and released last.
clsEnviron environment(clsEnviron::kMutexName);
clsGTex catalogue;

}  // namespace

int main(int argc, char** argv) { return programEntry(argc, argv, environment, catalogue, OvlLines); }
