// Linked into every test program: the process keeps what the updater keeps
// between runs (its record of unfinished processors, in the state folder and
// in the home folder when the state folder cannot take it) in folders of its
// own, so that an update one test cuts short never changes what another test
// writes, and nothing lands in the home of whoever runs the tests.
#include "support/TemporaryFolder.h"

namespace {

const TemporaryFolder stateHome("zr5310-state", "XDG_STATE_HOME");
const TemporaryFolder home("zr5310-home", "HOME");

}  // namespace
