#include "ui/UiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>

namespace {

// Owns the application object from the first window test to the end of the
// run, so that it goes before the process's own globals do.
class UiTestEnvironment : public testing::Environment {
 public:
  QApplication& app() {
    if (!app_) {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    return *app_;
  }
  void TearDown() override { app_.reset(); }
  // Outside a test run nothing tore it down, and at exit Qt's own globals
  // may already be gone: it is left to the end of the process.
  ~UiTestEnvironment() override { (void)app_.release(); }

 private:
  int argc_ = 1;
  char name_[8] = "ui-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

UiTestEnvironment* const environment =
    static_cast<UiTestEnvironment*>(testing::AddGlobalTestEnvironment(new UiTestEnvironment));

}  // namespace

QApplication& uiTestApp() { return environment->app(); }
