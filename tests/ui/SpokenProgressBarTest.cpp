#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QWidget>
#include <vector>

#include "app/SpokenProgressBar.h"
#include <QSignalSpy>
#include "ui/UiTestApp.h"

namespace {

constexpr int kMaximum = 255;

TEST(SpokenProgressBar, ValueIsTheFirstPositionOfTheTenthReached) {
  struct Case {
    int position;
    int value;
  };
  const Case cases[] = {{0, 0},     {25, 0},    {26, 26},   {50, 26},   {51, 51},   {127, 102},
                        {128, 128}, {229, 204}, {230, 230}, {254, 230}, {255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpokenProgressBar::spokenValue(c.position, kMaximum), c.value) << c.position;
    // A reader reckons the percentage from the value: it falls on the tenth.
    EXPECT_EQ(c.value * 100 / kMaximum / 10, c.position * 10 / kMaximum) << c.position;
  }
}

// A processor written from start to end: the value, which a reader is told
// of, moves eleven times, once a tenth, while the bar follows every position.
TEST(SpokenProgressBar, ValueMovesOnlyEachTenthOfAWholeRun) {
  uiTestApp();
  SpokenProgressBar bar(nullptr);
  bar.setRange(0, kMaximum);
  QSignalSpy told(&bar, &QProgressBar::valueChanged);
  for (int position = 0; position <= kMaximum; ++position) {
    bar.setPosition(position);
    ASSERT_EQ(bar.position(), position);
  }
  std::vector<int> values;
  for (const QList<QVariant>& signal : told) values.push_back(signal.at(0).toInt());
  EXPECT_EQ(values, (std::vector<int>{0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255}));
  // The next processor starts from the beginning again.
  bar.setPosition(3);
  EXPECT_EQ(bar.value(), 0);
}

// The bar looks as a plain one at the same position does, whatever it tells
// a reader.
TEST(SpokenProgressBar, DrawsThePositionNotTheSpokenValue) {
  uiTestApp();
  for (int position : {0, 40, 100, 200, 255}) {
    SpokenProgressBar spoken(nullptr);
    QProgressBar plain;
    for (QProgressBar* bar : {static_cast<QProgressBar*>(&spoken), &plain}) {
      bar->setRange(0, kMaximum);
      bar->setTextVisible(false);
      bar->resize(412, 16);
    }
    spoken.setPosition(position);
    plain.setValue(position);
    EXPECT_EQ(spoken.grab().toImage(), plain.grab().toImage()) << position;
  }
}

}  // namespace
