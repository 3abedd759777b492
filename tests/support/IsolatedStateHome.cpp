// Linked into every test program: the process keeps what the updater keeps
// between runs (its record of unfinished processors) in a folder of its own,
// so that an update one test cuts short never changes what another test
// writes, and nothing lands in the home of whoever runs the tests.
#include "support/TemporaryFolder.h"

namespace {

const TemporaryFolder stateHome("zr5310-state", "XDG_STATE_HOME");

}  // namespace
