#pragma once

#include "sessionimport/TextRecognizer.h"

#include <QImage>

namespace obre {

// The picture as the recogniser reads it: grey, and small text scaled up so that screen
// fonts reach the size the recogniser reads best.
GrayImage imageForRecognition(const QImage &image);

} // namespace obre
