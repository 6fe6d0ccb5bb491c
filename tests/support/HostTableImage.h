#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace obre::test {

// Host names as an inventory lists them: web-01.prod.example.com, db-02…, in turn.
inline QStringList hostNames(int count)
{
    QStringList names;
    const char *const kinds[] = {"web", "db", "cache", "api", "queue"};
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1-%2.prod.example.com").arg(QLatin1StringView(kinds[i % 5])).arg(i + 1, 2, 10, QLatin1Char('0'));
    return names;
}

// A 1920×1080 screenshot of a host table: a header row, then a host, an address and a state
// per row; dark theme and speckle noise on request.
inline QImage hostTableImage(const QStringList &hosts, const QString &family, int pixelSize, bool dark = false,
                             bool noisy = false)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x19, 0x1A, 0x1B) : Qt::white);
    QPainter painter(&image);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xE8, 0xE8, 0xE8) : Qt::black);
    const int rowHeight = std::max(pixelSize + 6, std::min(pixelSize * 2, 1000 / (int(hosts.size()) + 1)));
    painter.drawText(40, 40, QStringLiteral("Name"));
    painter.drawText(640, 40, QStringLiteral("Address"));
    painter.drawText(1040, 40, QStringLiteral("Status"));
    for (int i = 0; i < hosts.size(); ++i) {
        const int y = 40 + rowHeight * (i + 1);
        painter.drawText(40, y, hosts[i]);
        painter.drawText(640, y, QStringLiteral("10.0.%1.%2").arg(i / 10).arg(i + 5));
        painter.drawText(1040, y, i % 3 ? QStringLiteral("Running") : QStringLiteral("Stopped"));
    }
    painter.end();
    if (noisy) {
        QRandomGenerator random(7);
        for (int n = 0; n < 4000; ++n)
            image.setPixel(int(random.bounded(1920)), int(random.bounded(1080)),
                           random.bounded(2) ? qRgb(90, 90, 90) : qRgb(170, 170, 170));
    }
    return image;
}

} // namespace obre::test
