#pragma once

#include "helm/install/HelmInstallService.h"

#include <QStringList>

namespace obre {

// What the install sheet shows of one install: its log lines, oldest first, and its state.
struct HelmInstallProgress {
    enum class State { running, succeeded, failed };
    State state = State::running;
    QString failure; // the message of `failed`
    QStringList lines;

    // Applies one event: a command is one line as it is; output and a failure's message are
    // cut at line feeds, each piece trimmed of line breaks, empty pieces dropped; failure and
    // success set their state whatever it was.
    void handle(const HelmInstallEvent &event);
    // A failure before anything ran: the state and one log line.
    void fail(const QString &message, const QString &line);

    // "INSTALLING", "INSTALLED", "FAILED".
    QString badgeText() const;
    QRgb badgeColor() const;
    // "Done" once installed, "Close" otherwise; the button waits while running.
    QString buttonText() const;
    bool canClose() const { return state != State::running; }
    // A line that begins with "helm " is shown as a command: "$ " before it.
    static bool isCommandLine(const QString &line);
};

} // namespace obre
