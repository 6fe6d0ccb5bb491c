#include "sessionimport/ui/ImageForRecognition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace obre {

GrayImage imageForRecognition(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // A conversion or a bitmap the memory cannot hold comes back null: nothing to read.
    if (rgb.isNull())
        return {};
    // Light text on a dark theme reads better turned dark on light.
    qint64 sum = 0;
    qint64 samples = 0;
    for (int y = 0; y < rgb.height(); y += 8) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 8, ++samples)
            sum += qGray(line[x]);
    }
    const bool dark = samples > 0 && sum / samples < 128;
    // Coloured text (links, status words) keeps its full contrast on a light page: every
    // channel of the background is high and some channel of the text is low, so the darkest
    // channel is the one to read. A dark page is read by its brightness, turned round.
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            out[x] = dark ? uchar(255 - qGray(r, g, b)) : uchar(std::min({r, g, b}));
        }
    }
    // Screenshots carry 11–14 px text; the recogniser reads hyphens and digits reliably only
    // in letters about three times that tall. A large screenshot is enlarged less, to some
    // 12 megapixels: the recogniser's time grows with the pixels it binarises and segments.
    const double pixels = double(grey.width()) * grey.height();
    const double factor = std::min(3.0, std::sqrt(12e6 / std::max(pixels, 1.0)));
    if (factor > 1.05)
        if (QImage larger = grey.scaled(qRound(grey.width() * factor), qRound(grey.height() * factor),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            !larger.isNull())
            grey = std::move(larger);
    GrayImage out;
    out.width = grey.width();
    out.height = grey.height();
    out.pixels.resize(qsizetype(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + qsizetype(y) * out.width, grey.constScanLine(y), std::size_t(out.width));
    return out;
}

} // namespace obre
