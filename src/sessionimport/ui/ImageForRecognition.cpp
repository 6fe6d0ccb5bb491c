#include "sessionimport/ui/ImageForRecognition.h"

namespace obre {

GrayImage imageForRecognition(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // Screenshots carry 11–13 px text; the recogniser wants taller letters.
    if (grey.height() < 2400)
        grey = grey.scaled(grey.width() * 2, grey.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Light text on a dark theme reads better turned dark on light.
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); y += 8) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 8)
            sum += line[x];
    }
    const qint64 samples = qint64((grey.height() + 7) / 8) * ((grey.width() + 7) / 8);
    if (samples > 0 && sum / samples < 128)
        grey.invertPixels();
    GrayImage out;
    out.width = grey.width();
    out.height = grey.height();
    out.pixels.resize(qsizetype(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + qsizetype(y) * out.width, grey.constScanLine(y), std::size_t(out.width));
    return out;
}

} // namespace obre
