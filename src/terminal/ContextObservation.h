#pragma once

#include "terminal/TerminalContextDetector.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace obre {

QString toString(IdentityConfidence confidence);

using ParsedUserHost = Observation::ParsedUserHost;

// "user@host", possibly followed by ":", white space or the end, after trimming blanks: the
// start of a title or an OSC 133 text.
std::optional<ParsedUserHost> parseUserHost(const QString &text);

// What a finished output line says, if anything. "Last login: … from X" names the machine the
// previous login came from, not the one the shell runs on: it is a banner without a host.
std::optional<PromptyKind> promptyKindOfLine(const QString &line);
// False only for a line (UTF-8) that promptyKindOfLine surely finds nothing in: a cheap test
// that spares most lines of output the decoding and the patterns.
bool mayBePromptyLine(QByteArrayView line);

// One fact seen in a terminal, numbered per tab.
struct ContextObservation {
    enum class Kind { windowTitle, osc7, shellIntegration, prompty, ptyExit };

    quint64 seq = 0;
    Kind kind = Kind::ptyExit;
    QString text;                                 // windowTitle: the raw title; osc7: the path
    std::optional<ParsedUserHost> parsedUserHost; // windowTitle
    std::optional<QString> hostnameHint;          // osc7
    std::optional<ShellIntegrationMarker> marker; // shellIntegration
    std::optional<PromptyKind> prompty;           // prompty
    std::optional<qint32> exitCode;               // ptyExit

    static ContextObservation windowTitle(quint64 seq, const QString &raw);
    static ContextObservation osc7(quint64 seq, std::optional<QString> hostnameHint, const QString &path);
    static ContextObservation shellIntegration(quint64 seq, ShellIntegrationMarker marker);
    static ContextObservation promptyLine(quint64 seq, PromptyKind kind);
    static ContextObservation ptyExit(quint64 seq, std::optional<qint32> exitCode);
    // What the tab's detector or its terminal session reported.
    static ContextObservation from(const Observation &observation);

    bool operator==(const ContextObservation &) const = default;
};

} // namespace obre
