#pragma once

#include <QFile>
#include <QString>

namespace obre::test {

// A probe script's output captured from the sshd fixture (tests/monitoring/fixtures).
inline QString probeFixture(const QString &name)
{
    QFile file(QStringLiteral(OBRE_MONITORING_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace obre::test
