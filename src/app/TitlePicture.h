#pragma once

#include <QPixmap>

// The caution window's title picture, drawn in code: 410 x 140 pixels.
QPixmap titlePicture();
