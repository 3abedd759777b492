/*
 * Draws the bar at the exact position it is given, while the value that is read aloud moves only
 * when the position enters a new tenth of the range.
 */
#include "app/SpokenProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace {

constexpr int kSpokenSteps = 10;

}  // namespace

SpokenProgressBar::SpokenProgressBar(QWidget* parent) : QProgressBar(parent) {}

int SpokenProgressBar::spokenValue(int position, int maximum) {
  if (maximum <= 0) return position;
  // With maximum 255 and position 100, step is 3 and the value is (765 + 9) / 10 = 77, which reads
  // as 30%.
  const int step = position * kSpokenSteps / maximum;
  return (step * maximum + kSpokenSteps - 1) / kSpokenSteps;
}

void SpokenProgressBar::setPosition(int position) {
  if (position == position_) return;
  position_ = position;
  setValue(spokenValue(position, maximum()));
  update();
}

void SpokenProgressBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  option.progress = position_;
  painter.drawControl(QStyle::CE_ProgressBar, option);
}
