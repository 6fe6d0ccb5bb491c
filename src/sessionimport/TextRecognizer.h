#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace obre {

// An image as the recogniser reads it: 8-bit grey, one byte per pixel, rows one after another.
struct GrayImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

// The lines of text in the image, joined by line feeds, or "OCR failed: " and the reason.
// Blocks; run it off the UI thread.
std::expected<QString, QString> recognizeText(const GrayImage &image);

} // namespace obre
