#pragma once

#include "RdpServerFixture.h"

#include <QProcess>

#include <expected>

namespace obre::test {

// Runs a probe program (a test's program of its own) on an X display of its own, 1000 by 650,
// and gives what it printed, trimmed; why it could not, when the display did not start or the
// probe hung or failed.
inline std::expected<QByteArray, QString> runProbeOnOwnDisplay(const QString &program)
{
    RdpServerFixture display({.user = {}, .password = {}, .width = 1000, .height = 650});
    if (auto started = display.startDisplay(); !started)
        return std::unexpected(started.error());

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(program, {});
    if (!probe.waitForStarted())
        return std::unexpected(QStringLiteral("the probe did not start: ") + probe.errorString());
    if (!probe.waitForFinished(120000)) { // catches a hang only
        probe.kill();
        probe.waitForFinished();
        return std::unexpected(QStringLiteral("the probe hung"));
    }
    const QByteArray printed = probe.readAllStandardOutput().trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return std::unexpected(QStringLiteral("the probe failed (exit %1) after printing \"%2\"")
                                   .arg(probe.exitCode())
                                   .arg(QString::fromUtf8(printed)));
    return printed;
}

} // namespace obre::test
