/*
 * Checks the functions that fill the message box, buttons and bar for each screen against a table
 * of expected screens built from the shown texts. `screensAsShown` turns each text row into a
 * `ScreenCase` once, and every test shares the result. `ScreenWindow` supplies real widgets, with
 * an extra line edit that holds the focus before each screen is shown. `expectLines` compares the
 * box's paragraphs, colour included, with the expected lines. `DescriptionOnFocus` records what a
 * widget's accessible description read at the moment it took the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/MessageScreen.h"
#include "app/WindowLook.h"
#include "support/ShownTexts.h"
#include "ui/UiTestApp.h"

namespace {

// One screen as it must appear; the two visibility flags and the bar flag are taken from the text
// row, not stated separately.
struct ScreenCase {
  Screen screen;
  std::vector<ShownTexts::MessageLine> lines;
  std::string firstCaption;
  std::string secondCaption;
  bool firstVisible;
  bool secondVisible;
  bool barVisible;
};

// Every screen as the user must see it, from the list of shown texts.
std::vector<ScreenCase> screensAsShown() {
  const ShownTexts texts = ShownTexts::load();
  // A failed load is recorded but not fatal, so the table is still built from whatever rows were
  // read.
  EXPECT_EQ(texts.error, "");
  std::vector<ScreenCase> screens;
  for (size_t n = 0; n < texts.screens.size(); ++n) {
    const ShownTexts::ScreenRow& row = texts.screens[n];
    // The row's index is the screen's number, so row 0 is `Screen{0}`. A button counts as visible
    // only when its caption is non-empty: a row with captions "OK" and "" gives firstVisible true
    // and secondVisible false.
    ScreenCase c{static_cast<Screen>(n), {}, row.firstCaption, row.secondCaption,
                 !row.firstCaption.empty(), !row.secondCaption.empty(), row.barShown};
    // Lines run from firstLine to lastLine inclusive and stop at the end of the line table. For
    // example, firstLine 3 and lastLine 5 give three lines, and a row whose firstLine exceeds
    // lastLine gives none.
    for (int line = row.firstLine; line <= row.lastLine && line < static_cast<int>(texts.messageLines.size()); ++line)
      c.lines.push_back(texts.messageLines[line]);
    screens.push_back(std::move(c));
  }
  return screens;
}

// Built once, before any test runs, and read by several tests.
const std::vector<ScreenCase> kScreens = screensAsShown();

// The two button places differ only in one coordinate, 252 against 338; the other three values
// match.
constexpr ButtonRects kLayout{252, 24, 138, 82, 338, 24, 138, 82};

// A window with the controls ShowScreen works on, plus another widget that
// holds the focus before each screen is shown.
struct ScreenWindow {
  // The window is shown and made active so that focus moves send the FocusIn events that
  // `DescriptionOnFocus` watches, as in a running window.
  ScreenWindow() {
    window.resize(440, 200);
    box = new QTextEdit(&window);
    first = new QPushButton("first", &window);
    second = new QPushButton("second", &window);
    bar = new QProgressBar(&window);
    other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
  }
  // Resets state between cases: both buttons are disabled and the focus is on `other`. A screen
  // with no buttons must then leave both disabled and the focus on `other`; without the reset, the
  // previous screen's state would carry over.
  void prepare() {
    first->setEnabled(false);
    second->setEnabled(false);
    other->setFocus();
  }
  // Declared before `window`, so the application exists before any widget is built, since members
  // are initialised in declaration order.
  QApplication& app = uiTestApp();
  QWidget window;
  QTextEdit* box;
  QPushButton* first;
  QPushButton* second;
  QProgressBar* bar;
  QLineEdit* other;
};

// The lines as the box shows them: one paragraph per line, and a "\r\n"
// inside a line is a paragraph break of its own.
struct ShownLine {
  bool red;
  QString text;
};

// Splits each line at "\r\n", and every part keeps its line's colour. For example, a red line
// "A\r\nB" gives two red paragraphs, "A" and "B".
std::vector<ShownLine> expectedParagraphs(const std::vector<ShownTexts::MessageLine>& lines) {
  std::vector<ShownLine> shown;
  for (const ShownTexts::MessageLine& line : lines)
    for (const QString& part : QString::fromLatin1(line.text.c_str()).split("\r\n"))
      shown.push_back({line.red, part});
  return shown;
}

// A paragraph's colour is taken from its first fragment. Every fragment must match it and be 8
// points, and the colour must be red or black.
std::vector<ShownLine> shownParagraphs(const QTextEdit* box) {
  std::vector<ShownLine> shown;
  for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
    // Every fragment of a paragraph must carry the same colour and size.
    const QColor colour = block.begin().fragment().charFormat().foreground().color();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      EXPECT_EQ(format.foreground().color(), colour) << block.text().toStdString();
      EXPECT_EQ(format.fontPointSize(), 8) << block.text().toStdString();
    }
    EXPECT_TRUE(colour == QColor(Qt::red) || colour == QColor(Qt::black));
    shown.push_back({colour == QColor(Qt::red), block.text()});
  }
  return shown;
}

void expectLines(const QTextEdit* box, const std::vector<ShownTexts::MessageLine>& lines) {
  const std::vector<ShownLine> expected = expectedParagraphs(lines);
  const std::vector<ShownLine> shown = shownParagraphs(box);
  // An ASSERT here returns only from this helper, so a count mismatch skips the per-line checks
  // while the calling test goes on.
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].text.toStdString(), expected[i].text.toStdString());
    EXPECT_EQ(shown[i].red, expected[i].red) << expected[i].text.toStdString();
  }
}

QRect firstRect() {
  return {kLayout.firstLeft, kLayout.firstTop, kLayout.firstWidth, kLayout.firstHeight};
}
QRect secondRect() {
  return {kLayout.secondLeft, kLayout.secondTop, kLayout.secondWidth, kLayout.secondHeight};
}

// Three layouts are checked. With two buttons, the focus goes to the second. With one button, it
// stands in the second place and takes the focus. With none, both stay disabled and the focus
// stays on `other`.
TEST(MessageScreen, EveryScreenShowsItsLinesButtonsBarAndFocus) {
  ScreenWindow w;
  ASSERT_EQ(kScreens.size(), 28u);
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(::testing::Message() << c.screen);
    w.prepare();
    showScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, c.screen);

    expectLines(w.box, c.lines);
    EXPECT_EQ(w.first->isVisible(), c.firstVisible);
    EXPECT_EQ(w.second->isVisible(), c.secondVisible);
    EXPECT_EQ(w.bar->isVisible(), c.barVisible);
    // A hidden button's caption is the empty text.
    EXPECT_EQ(w.first->text().toStdString(), c.firstCaption);
    EXPECT_EQ(w.second->text().toStdString(), c.secondCaption);

    if (c.secondVisible) {
      EXPECT_EQ(w.first->geometry(), firstRect());
      EXPECT_EQ(w.second->geometry(), secondRect());
      EXPECT_TRUE(w.second->isEnabled());
      EXPECT_EQ(w.window.focusWidget(), w.second);
    } else if (c.firstVisible) {
      // A lone button stands where the second one would.
      EXPECT_EQ(w.first->geometry(), secondRect());
      EXPECT_TRUE(w.first->isEnabled());
      EXPECT_EQ(w.window.focusWidget(), w.first);
    } else {
      EXPECT_FALSE(w.first->isEnabled());
      EXPECT_FALSE(w.second->isEnabled());
      EXPECT_EQ(w.window.focusWidget(), w.other);
    }
  }
}

// What a widget's description read when the widget took the focus: what a
// screen reader speaks with the focus.
class DescriptionOnFocus : public QObject {
 public:
  // Only installs filters; the widgets are neither owned nor removed here.
  explicit DescriptionOnFocus(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  QObject* focused = nullptr;
  QString description;

 protected:
  // Returns false so the widget still receives every event. The description is read at FocusIn, so
  // one set after the focus arrived would not be recorded.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      focused = watched;
      description = static_cast<QWidget*>(watched)->accessibleDescription();
    }
    return false;
  }
};

// A screen reader hears every screen: what takes the focus (the focused
// button, or the box where there is none) carries the screen's text, and
// has it before the focus arrives, so that the reader speaks it once, with
// the focus.
TEST(MessageScreen, EveryScreenIsAnnouncedByWhatTakesTheFocus) {
  ScreenWindow w;
  letProgramFocus(w.box);
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(::testing::Message() << c.screen);
    w.prepare();
    DescriptionOnFocus heard{w.box, w.first, w.second};
    showAnnouncedScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, c.screen);

    expectLines(w.box, c.lines);
    // The second button speaks if shown, else the first, else the box.
    QWidget* speaker = c.secondVisible ? w.second : c.firstVisible ? w.first : static_cast<QWidget*>(w.box);
    EXPECT_EQ(w.window.focusWidget(), speaker);
    EXPECT_EQ(heard.focused, speaker);
    EXPECT_EQ(heard.description, w.box->toPlainText());
    EXPECT_EQ(speaker->accessibleDescription(), w.box->toPlainText());
    // Only the speaker may carry the text, so a reader never hears it from two places.
    for (QWidget* widget : std::initializer_list<QWidget*>{w.box, w.first, w.second}) {
      if (widget != speaker) {
        EXPECT_EQ(widget->accessibleDescription(), QString());
      }
    }
  }
}

// Where the focus is already on the object that speaks, the changed
// description alone tells the reader.
TEST(MessageScreen, AScreenWhoseSpeakerHoldsTheFocusIsHeardByItsDescription) {
  ScreenWindow w;
  letProgramFocus(w.box);
  // In each pair, the same widget holds the focus on both screens. No new FocusIn arrives, so the
  // changed description is the only signal.
  const std::pair<Screen, Screen> steps[] = {{Screen::DowngradeQuestion, Screen::UpdateQuestion},
                                             {Screen::SearchingBeforeWriting, Screen::WritingMainCpu},
                                             {Screen::WritingDvDsp, Screen::WritingIfDsp}};
  for (const auto& [before, after] : steps) {
    SCOPED_TRACE(::testing::Message() << after);
    showAnnouncedScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, before);
    QWidget* speaker = w.window.focusWidget();
    const QString earlier = speaker->accessibleDescription();
    showAnnouncedScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, after);
    EXPECT_EQ(w.window.focusWidget(), speaker);
    EXPECT_NE(speaker->accessibleDescription(), earlier);
    EXPECT_EQ(speaker->accessibleDescription(), w.box->toPlainText());
  }
}

// A box the user only reads, as the caution window's is, never takes the
// focus: the screens without buttons leave it where it was.
TEST(MessageScreen, ADisabledBoxIsNeverFocused) {
  ScreenWindow w;
  styleMessageBox(w.box, Qt::white);
  w.prepare();
  // Searching shows no button, so the focus stays on `other`, yet the box still carries the
  // screen's text.
  showAnnouncedScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, Screen::Searching);
  EXPECT_EQ(w.window.focusWidget(), w.other);
  EXPECT_EQ(w.box->accessibleDescription(), "Connecting to the ZR-5310.");
}

// Alt and a caption's first letter press that button, and follow the
// captions from screen to screen; a hidden button takes no key.
TEST(MessageScreen, AltAndTheCaptionsFirstLetterPressTheButton) {
  struct Case {
    Screen screen;
    Qt::Key key;
    int firstClicks;
    int secondClicks;
  };
  // Cases cover both captions, a letter that matches no caption (Y on the instructions), a screen
  // with only one button (C on Completed), and a screen with no buttons.
  const Case cases[] = {
      {Screen::Caution, Qt::Key_Y, 1, 0},          {Screen::Caution, Qt::Key_N, 0, 1},
      {Screen::ConnectionInstructions, Qt::Key_O, 1, 0}, {Screen::ConnectionInstructions, Qt::Key_C, 0, 1},
      {Screen::ConnectionInstructions, Qt::Key_Y, 0, 0}, {Screen::RadioNotFound, Qt::Key_R, 1, 0},
      {Screen::Completed, Qt::Key_O, 1, 0},        {Screen::Completed, Qt::Key_C, 0, 0},
      {Screen::WritingMainCpu, Qt::Key_O, 0, 0},
  };
  ScreenWindow w;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen << " key " << c.key);
    showAnnouncedScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, c.screen);
    // The first button is enabled even where it is hidden, so a missing click shows that hiding,
    // not disabling, blocks the key.
    w.first->setEnabled(true);
    QSignalSpy first(w.first, &QPushButton::clicked);
    QSignalSpy second(w.second, &QPushButton::clicked);
    QTest::keyClick(&w.window, c.key, Qt::AltModifier);
    EXPECT_EQ(first.count(), c.firstClicks);
    EXPECT_EQ(second.count(), c.secondClicks);
    // The '&' that marks the key letter must not show in the caption text.
    EXPECT_FALSE(w.first->text().contains('&'));
    EXPECT_FALSE(w.second->text().contains('&'));
  }
}

TEST(MessageScreen, MinutesTextFillsTheWritingTime) {
  struct Case {
    std::string minutes;
    const char* line;
  };
  // The count replaces the placeholder, and 1 also takes the singular: "1 minute" against "12
  // minutes".
  const Case cases[] = {
      {"1", "Updating the firmware. It will take approx. 1 minute."},
      {"12", "Updating the firmware. It will take approx. 12 minutes."},
      {"21", "Updating the firmware. It will take approx. 21 minutes."},
  };
  ScreenWindow w;
  for (const Case& c : cases) {
    showScreen(w.box, w.first, w.second, w.bar, &c.minutes, kLayout, Screen::UpdateQuestion);
    EXPECT_EQ(w.box->document()->begin().text().toStdString(), c.line);
  }
}

TEST(MessageScreen, MinutesTextLeavesOtherLinesAlone) {
  ScreenWindow w;
  const std::string one = "1";
  for (const ScreenCase& c : kScreens) {
    // UpdateQuestion is skipped: it is the screen whose line the minutes change, and it is checked
    // above.
    if (c.screen == Screen::UpdateQuestion) continue;
    SCOPED_TRACE(::testing::Message() << c.screen);
    showScreen(w.box, w.first, w.second, w.bar, &one, kLayout, c.screen);
    expectLines(w.box, c.lines);
  }
}

TEST(MessageScreen, WithoutMinutesTextThePlaceholderStays) {
  ScreenWindow w;
  showScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, Screen::UpdateQuestion);
  EXPECT_EQ(w.box->document()->begin().text().toStdString(),
            "Updating the firmware. It will take approx. [%WRTIME%] minutes.");
}

TEST(MessageScreen, AddMessageLineAppendsAfterWhatIsThere) {
  ScreenWindow w;
  showScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, Screen::Completed);
  addMessageLine(w.box, 46, nullptr);
  expectLines(w.box, {{false, "Firmware updating is completed. "},
                      {true, "DO NOT turn the ZR-5310 power OFF."}});
}

TEST(MessageScreen, NumbersOutsideTheTablesChangeNothing) {
  ScreenWindow w;
  showScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, Screen::NotNeeded);
  // Screen numbers run 0 to 27, so -1, 28 and 255 fall outside. Neither they nor the line numbers
  // -1 and 76 may change the NotNeeded screen already shown.
  for (int number : {-1, 28, 255})
    showScreen(w.box, w.first, w.second, w.bar, nullptr, kLayout, Screen{number});
  for (int line : {-1, 76}) addMessageLine(w.box, line, nullptr);
  expectLines(w.box, {{false, "This update is not needed."}});
  EXPECT_EQ(w.first->text(), "OK");
}

TEST(MessageScreen, ShowScreenWithoutBarLeavesTheBarAlone) {
  ScreenWindow w;
  w.bar->setVisible(true);
  // Passing no bar must leave an existing bar's visibility as it was.
  showScreen(w.box, w.first, w.second, nullptr, nullptr, kLayout, Screen::Caution);
  EXPECT_TRUE(w.bar->isVisible());
}

TEST(ReplaceFirst, ReplacesOnlyTheFirstExactOccurrence) {
  struct Case {
    std::string text, pattern, replacement, result;
    bool found;
  };
  // Matching is exact and case-sensitive. A replacement that contains the pattern ("b" to "bb") is
  // applied once, and an empty pattern or empty text reports false and changes nothing.
  const Case cases[] = {
      {"a-b-b", "b", "X", "a-X-b", true},
      {"minutes minutes", "minutes", "minute", "minute minutes", true},
      {"[%WRTIME%]", "[%WRTIME%]", "7", "7", true},
      {"abc", "d", "X", "abc", false},
      {"Minutes", "minutes", "minute", "Minutes", false},
      {"ab", "b", "bb", "abb", true},
      {"", "x", "y", "", false},
      {"abc", "", "y", "abc", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(replaceFirst(text, c.pattern, c.replacement), c.found) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

}  // namespace
