/*
 * Shows a real CautionWindow through the shared test application and checks where it sits and how
 * it is laid out, its texts and captions, which clicks and keys refuse or agree, and what a screen
 * reader is given. Every case builds a fresh ShownCautionWindow, so no focus or signal count
 * carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "app/CautionWindow.h"
#include "app/WidgetNames.h"
#include "support/ShownTexts.h"
#include "ui/UiTestApp.h"

namespace {

// Members are set up in declaration order: the application first so that the widgets have one,
// then the buttons found by object name, then a spy that counts closed from construction on.
struct ShownCautionWindow {
  QApplication& app = uiTestApp();
  CautionWindow form;
  QPushButton* yes = form.findChild<QPushButton*>(widget_names::kAgreeButton);
  QPushButton* no = form.findChild<QPushButton*>(widget_names::kDeclineButton);
  QSignalSpy closed{&form, &CautionWindow::closed};
  ShownCautionWindow() {
    form.show();
    form.activateWindow();
    // Waiting until the window is exposed lets focus and key events reach it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
};

TEST(CautionWindow, SitsAndLaysOutAsDesignedOn1024x768) {
  ShownCautionWindow w;
  w.form.placeOnScreen(QSize(1024, 768));
  // 306 is (1024 − 412) / 2, so the window is centred across the screen.
  EXPECT_EQ(w.form.pos(), QPoint(306, 97));
  EXPECT_EQ(w.form.size(), QSize(412, 442));
  EXPECT_EQ(w.yes->geometry(), QRect(126, 402, 75, 25));
  EXPECT_EQ(w.no->geometry(), QRect(211, 402, 75, 25));
  EXPECT_EQ(w.form.findChild<QTextEdit*>(widget_names::kCautionText)->geometry(), QRect(10, 176, 392, 260));
  // The caption and title are matched against the list kept as data, not against strings in this
  // test.
  const ShownTexts texts = ShownTexts::load();
  ASSERT_EQ(texts.error, "");
  EXPECT_EQ(w.form.findChild<QLabel*>(widget_names::kReleaseLabel)->text().toStdString(),
            texts.windowTexts.at("release-label"));
  EXPECT_EQ(w.form.windowTitle().toStdString(), texts.windowTexts.at("caution-title"));
  EXPECT_TRUE(w.form.windowFlags() & Qt::FramelessWindowHint);
}

TEST(CautionWindow, ShowsTheCautionWithFocusOnNo) {
  ShownCautionWindow w;
  const QTextEdit* box = w.form.findChild<QTextEdit*>(widget_names::kCautionText);
  EXPECT_TRUE(box->toPlainText().contains("Do you agree to all of the above?"));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(w.yes->text(), "Yes");
  EXPECT_EQ(w.no->text(), "No");
  // The caution opens with the focus on No, so a stray Return refuses.
  EXPECT_EQ(w.form.focusWidget(), w.no);
}

// Every way of refusing ends the program without showing anything else.
TEST(CautionWindow, NoEscapeOrEnterOnTheFocusedButtonEndTheProgram) {
  // Six ways of refusing: clicking No, Escape on the focused No, Escape with Yes focused, Return
  // or Space on the focused No, and Alt+N.
  const std::function<void(ShownCautionWindow&)> refusals[] = {
      [](ShownCautionWindow& w) { QTest::mouseClick(w.no, Qt::LeftButton); },
      [](ShownCautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Escape); },
      [](ShownCautionWindow& w) {
        // Escape refuses even when the focus is on Yes.
        w.yes->setFocus();
        QTest::keyClick(w.yes, Qt::Key_Escape);
      },
      [](ShownCautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Return); },
      [](ShownCautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Space); },
      [](ShownCautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_N, Qt::AltModifier); },
  };
  for (const auto& refuse : refusals) {
    ShownCautionWindow w;
    refuse(w);
    // Each refusal must emit closed exactly once and leave the window hidden.
    EXPECT_EQ(w.closed.count(), 1);
    EXPECT_FALSE(w.form.isVisible());
  }
}

TEST(CautionWindow, YesWithoutAMainWindowOnlyHides) {
  const std::function<void(ShownCautionWindow&)> agreements[] = {
      [](ShownCautionWindow& w) { QTest::mouseClick(w.yes, Qt::LeftButton); },
      [](ShownCautionWindow& w) { QTest::keyClick(w.form.focusWidget(), Qt::Key_Y, Qt::AltModifier); },
      [](ShownCautionWindow& w) {
        // One Tab moves the focus from No to Yes, so Return then presses Yes.
        QTest::keyClick(w.form.focusWidget(), Qt::Key_Tab);  // from No round to Yes
        QTest::keyClick(w.form.focusWidget(), Qt::Key_Return);
      },
  };
  for (const auto& agree : agreements) {
    ShownCautionWindow w;
    QSignalSpy agreed(&w.form, &CautionWindow::agreed);
    agree(w);
    EXPECT_EQ(agreed.count(), 1);
    EXPECT_FALSE(w.form.isVisible());
    // Agreeing must not emit closed, which stands for refusing.
    EXPECT_EQ(w.closed.count(), 0);
  }
}

// A screen reader meets the caution as the one text it names, hears it with
// the focus on No, and finds the title picture described.
TEST(CautionWindow, ScreenReaderHearsTheCautionOnNo) {
  ShownCautionWindow w;
  const QTextEdit* box = w.form.findChild<QTextEdit*>(widget_names::kCautionText);
  EXPECT_EQ(box->accessibleName(), "Caution");
  // No carries the whole caution text as its description, so it is read out with the focus; Yes
  // carries none.
  EXPECT_EQ(w.no->accessibleDescription(), box->toPlainText());
  EXPECT_EQ(w.yes->accessibleDescription(), QString());
  // A label with no text holds a picture and must have an accessible name.
  for (const QLabel* label : w.form.findChildren<QLabel*>())
    EXPECT_FALSE(label->text().isEmpty() && label->accessibleName().isEmpty()) << "a picture without a name";
}

}  // namespace
