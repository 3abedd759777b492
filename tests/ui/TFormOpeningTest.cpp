/*
 * Tests the caution window shown at start-up: where it sits and how it is laid out on a 1024x768
 * screen, its text and initial focus, and what each answer does. Every test builds a CautionWindow
 * fixture that shows the form and waits until it is exposed, with a spy on its Closed signal
 * standing for the program's end. Each refusal tried emits Closed once and hides the form.
 * Agreeing while no main window is connected only hides it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "app/TFormOpening.h"
#include "ui/UiTestApp.h"

namespace {

// Members initialise in declaration order, so the application exists before the form is built, and
// the buttons are looked up only once the form's children exist.
struct CautionWindow {
  QApplication& app = uiTestApp();
  TFormOpening form;
  QPushButton* yes = form.findChild<QPushButton*>("btOK");
  QPushButton* no = form.findChild<QPushButton*>("btCancel");
  // The spy is made before the form is shown, so any Closed emitted from then on is counted.
  QSignalSpy closed{&form, &TFormOpening::Closed};
  CautionWindow() {
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
};

TEST(TFormOpening, SitsAndLaysOutAsDesignedOn1024x768) {
  CautionWindow w;
  w.form.PlaceOnScreen(QSize(1024, 768));
  // The horizontal position centres the 412-wide form: (1024 - 412) / 2 = 306.
  EXPECT_EQ(w.form.pos(), QPoint(306, 97));
  EXPECT_EQ(w.form.size(), QSize(412, 442));
  // Both buttons share the row at y 402 and are 75 wide with a 10 px gap: 126 + 75 + 10 = 211.
  EXPECT_EQ(w.yes->geometry(), QRect(126, 402, 75, 25));
  EXPECT_EQ(w.no->geometry(), QRect(211, 402, 75, 25));
  // The caution box keeps a 10 px margin on each side: 10 + 392 + 10 = 412, the form's width.
  EXPECT_EQ(w.form.findChild<QTextEdit*>("reCaution")->geometry(), QRect(10, 176, 392, 260));
  EXPECT_EQ(w.form.findChild<QLabel*>("Label1")->text(), "Release E5");
  EXPECT_TRUE(w.form.windowFlags() & Qt::FramelessWindowHint);
}

TEST(TFormOpening, ShowsTheCautionWithFocusOnNo) {
  CautionWindow w;
  const QTextEdit* box = w.form.findChild<QTextEdit*>("reCaution");
  EXPECT_TRUE(box->toPlainText().contains("Do you agree to all of the above?"));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(w.yes->text(), "Yes");
  EXPECT_EQ(w.no->text(), "No");
  // With the focus on No, a stray Enter or Space refuses rather than agrees.
  EXPECT_EQ(w.form.focusWidget(), w.no);
}

// Every way of refusing ends the program without showing anything else.
TEST(TFormOpening, NoEscapeOrEnterOnTheFocusedButtonEndTheProgram) {
  // Escape counts as a refusal even with the focus moved onto Yes.
  const std::function<void(CautionWindow&)> refusals[] = {
      [](CautionWindow& w) { QTest::mouseClick(w.no, Qt::LeftButton); },
      [](CautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Escape); },
      [](CautionWindow& w) {
        w.yes->setFocus();
        QTest::keyClick(w.yes, Qt::Key_Escape);
      },
      [](CautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Return); },
      [](CautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Space); },
  };
  // Each refusal gets a fresh window, so the count of 1 belongs to that refusal alone.
  for (const auto& refuse : refusals) {
    CautionWindow w;
    refuse(w);
    EXPECT_EQ(w.closed.count(), 1);
    EXPECT_FALSE(w.form.isVisible());
  }
}

TEST(TFormOpening, YesWithoutAMainWindowOnlyHides) {
  CautionWindow w;
  QTest::mouseClick(w.yes, Qt::LeftButton);
  EXPECT_FALSE(w.form.isVisible());
  EXPECT_EQ(w.closed.count(), 0);
}

}  // namespace
