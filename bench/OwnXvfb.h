#pragma once

// An Xvfb of a bench's own, for a run given no display: Xvfb takes a free display number itself
// and tells it on its output once it accepts clients, so it never lands on another's display.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <optional>

namespace obre::bench {

// Starts `xvfb` with a screen of `size` ("2000x2500x24"); the display (":N") once it accepts
// clients, or nothing (the process ended) when it did not within ten seconds.
inline std::optional<QString> startOwnXvfb(QProcess &xvfb, const QString &size)
{
    xvfb.start("/usr/bin/Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", size, "-nolisten", "tcp"});
    QByteArray written;
    QElapsedTimer waited;
    waited.start();
    while (!written.contains('\n') && xvfb.state() != QProcess::NotRunning && waited.elapsed() < 10000) {
        xvfb.waitForReadyRead(100);
        written += xvfb.readAllStandardOutput();
    }
    if (!written.contains('\n')) {
        xvfb.kill();
        xvfb.waitForFinished(3000);
        return std::nullopt;
    }
    return ":" + QString::fromLatin1(written.left(written.indexOf('\n'))).trimmed();
}

} // namespace obre::bench
