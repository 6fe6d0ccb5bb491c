#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace obre::test {

// With OBRE_SHOTS_DIR set, a picture of the widget for a person to look at.
inline void saveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("OBRE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The same for a picture painted without a widget.
inline void saveShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("OBRE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace obre::test
