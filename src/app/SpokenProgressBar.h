#pragma once

#include <QProgressBar>

// The progress bar of the writing screens. It draws every position it is
// given, but its value, which is what a screen reader reads and is told of,
// moves only in whole tenths of the range, so that a reader speaks the
// progress at most ten times a processor instead of at every tick.
class SpokenProgressBar : public QProgressBar {
 public:
  explicit SpokenProgressBar(QWidget* parent);

  // The position drawn; the value becomes the last whole tenth it reached.
  void setPosition(int position);
  int position() const { return position_; }

  // The value for a position: the smallest one in the same tenth of the
  // range, so that the percentage it gives falls on that tenth.
  static int spokenValue(int position, int maximum);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int position_ = -1;  // none yet, as a new bar's value
};
