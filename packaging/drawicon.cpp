// zr5310-drawicon OUTPUT.png: the program's 128 x 128 icon, made at build
// time from the caution window's title picture so that the two never drift
// apart. The picture is wider than high, so its lettering is lifted off and
// laid over a square of its own sky and waves.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

#include "app/TitlePicture.h"

namespace {

constexpr int kIconSize = 128;
constexpr int kCornerRadius = 20;
constexpr int kLetteringMargin = 8;

// The picture's right end, as wide as it is high, holds sky and waves only.
QRect skyAndWaves(const QImage& picture) {
  return {picture.width() - picture.height(), 0, picture.height(), picture.height()};
}

bool rowIsOneColour(const QImage& picture, int y, int fromX) {
  for (int x = fromX; x < picture.width(); ++x)
    if (picture.pixel(x, y) != picture.pixel(fromX, y)) return false;
  return true;
}

// The lettering: whatever differs from the plain sky of its row, above the
// first wave. Empty when the picture has none.
QRect lettering(const QImage& picture) {
  const int skyX = skyAndWaves(picture).left();
  QRect box;
  for (int y = 0; y < picture.height() && rowIsOneColour(picture, y, skyX); ++y) {
    const QRgb sky = picture.pixel(skyX, y);
    for (int x = 0; x < skyX; ++x)
      if (picture.pixel(x, y) != sky) box |= QRect(x, y, 1, 1);
  }
  return box;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: zr5310-drawicon OUTPUT.png\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  const QImage picture = titlePicture().toImage();
  const QRect letters = lettering(picture);
  // Lettering that runs into the sky-and-waves square would be drawn twice.
  if (letters.isEmpty() || letters.right() >= skyAndWaves(picture).left()) {
    std::fprintf(stderr, "zr5310-drawicon: no lettering clear of the sky in the title picture\n");
    return 1;
  }

  QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0, 0, kIconSize, kIconSize), kCornerRadius, kCornerRadius);
  painter.setClipPath(tile);
  const QRect square(0, 0, kIconSize, kIconSize);
  painter.drawImage(square, picture, skyAndWaves(picture));

  // Laid lower than it sat in the picture, where the sky of the square is at
  // least as light as the sky it carries: lightening then keeps the glyphs
  // and drops that sky, with no edge where the two skies meet.
  const double scale = double(kIconSize - 2 * kLetteringMargin) / letters.width();
  const QSizeF size(letters.width() * scale, letters.height() * scale);
  const QRectF target(QPointF((kIconSize - size.width()) / 2, (kIconSize - size.height()) / 2), size);
  painter.setCompositionMode(QPainter::CompositionMode_Lighten);
  painter.drawImage(target, picture, letters);
  painter.end();

  if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "zr5310-drawicon: cannot write %s\n", argv[1]);
    return 1;
  }
  return EXIT_SUCCESS;
}
