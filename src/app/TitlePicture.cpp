/*
 * The 410 by 140 title picture is painted in three layers, each over the last: a dark-to-lighter
 * blue vertical gradient, four fading sine waves, and two lines of text.
 */
#include "app/TitlePicture.h"

#include "app/WindowLook.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int kWidth = 410;
constexpr int kHeight = 140;

void drawBackground(QPainter& painter) {
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0.0, QColor(0x12, 0x2a, 0x4c));
  sky.setColorAt(1.0, QColor(0x2d, 0x5b, 0x8c));
  // The gradient covers every pixel, so nothing of the new pixmap's unset contents shows.
  painter.fillRect(0, 0, kWidth, kHeight, sky);
}

// A few fading carrier waves across the lower half: a radio at work.
void drawWaves(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (int wave = 0; wave < 4; ++wave) {
    QPainterPath path;
    const double amplitude = 6.0 + 3.0 * wave;
    const double period = 70.0 - 10.0 * wave;
    // Wave 0 has amplitude 6, period 70, baseline 96 and alpha 150, while wave 3 has amplitude 15,
    // period 40, baseline 117 and alpha 60. Later waves are lower, taller, tighter and fainter.
    const double base = 96.0 + 7.0 * wave;
    path.moveTo(0, base);
    // The wave is sampled every 2 pixels, and the 17-pixel shift per wave offsets the phases.
    for (int x = 1; x <= kWidth; x += 2)
      path.lineTo(x, base + amplitude * qSin((x + 17.0 * wave) * 2.0 * M_PI / period));
    painter.setPen(QPen(QColor(0x9f, 0xd3, 0xff, 150 - 30 * wave), 1.5));
    painter.drawPath(path);
  }
}

void drawText(QPainter& painter) {
  QFont model = sansSerifFont(QStringLiteral("Sans Serif"));
  model.setPixelSize(44);
  model.setBold(true);
  painter.setFont(model);
  painter.setPen(Qt::white);
  painter.drawText(QRect(18, 10, kWidth - 36, 52), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ZR-5310"));

  QFont subtitle = model;
  subtitle.setPixelSize(17);
  subtitle.setBold(false);
  subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  painter.setFont(subtitle);
  painter.setPen(QColor(0xd8, 0xec, 0xff));
  painter.drawText(QRect(20, 60, kWidth - 40, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("FIRMWARE UPDATE"));
}

}  // namespace

QPixmap titlePicture() {
  QPixmap picture(kWidth, kHeight);
  QPainter painter(&picture);
  drawBackground(painter);
  drawWaves(painter);
  drawText(painter);
  return picture;
}
