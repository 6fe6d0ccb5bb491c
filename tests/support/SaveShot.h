#pragma once

#include <QDir>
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

} // namespace obre::test
