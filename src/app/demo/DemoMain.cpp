// zr5310-demo: the updater's own windows, walking the affirmative path by
// themselves (agree, OK, Yes) against whatever radio the port directory
// holds. Prints every screen and the progress; saves a picture of each screen
// into the folder given as the first argument. Exit status 0 only when the
// update completed. The updater itself takes no arguments and never walks.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/ProgramEntry.h"
#include "app/MainWindow.h"
#include "app/CautionWindow.h"
#include "update/AppEnvironment.h"
#include "app/demo/DemoWalker.h"
#include "text/BuiltInCatalogue.h"
#include "text/TextCatalogue.h"

namespace {

constexpr int kPauseMs = 600;  // how long each screen stays before its button is pressed

AppEnvironment environment(AppEnvironment::kMutexName);
TextCatalogue catalogue;

}  // namespace

int main(int argc, char** argv) {
  const QString shotDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  std::optional<Screen> last;
  programEntry(argc, argv, environment, catalogue, kBuiltInCatalogue,
               [&](CautionWindow& caution, MainWindow& mainWindow) {
                 new DemoWalker(caution, mainWindow, shotDir, kPauseMs, last);  // owned by caution
               });
  const bool completed = last == Screen::Completed;
  std::printf("\nThe demo ended on screen %d (%s)%s\n", last ? static_cast<int>(*last) : -1,
              last ? screenName(*last) : "none", completed ? ": the update completed." : ".");
  return completed ? 0 : 1;
}
