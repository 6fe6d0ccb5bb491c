#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// One thing a terminal's output or its child showed about where the terminal is. Only the
// kinds the terminal view itself reports are here so far; the detector's own kinds (titles,
// shell-integration marks, prompt lines) join when the detector learns to read the output.
struct Observation {
    enum class Kind { osc7, ptyExit };

    quint64 seq = 0;
    Kind kind = Kind::osc7;
    std::optional<QString> hostnameHint; // osc7
    QString path;                        // osc7
    std::optional<qint32> exitCode;      // ptyExit

    static Observation osc7(quint64 seq, std::optional<QString> hostnameHint, QString path)
    {
        return {seq, Kind::osc7, std::move(hostnameHint), std::move(path), std::nullopt};
    }
    static Observation ptyExit(quint64 seq, std::optional<qint32> exitCode)
    {
        return {seq, Kind::ptyExit, std::nullopt, {}, exitCode};
    }

    bool operator==(const Observation &) const = default;
};

// Watches one terminal tab's output bytes and numbers the observations made about it; the
// terminal view takes the numbers of its own observations from the same counter.
class TerminalContextDetector {
public:
    explicit TerminalContextDetector(const QUuid &sessionId)
        : sessionId(sessionId)
    {
    }

    const QUuid sessionId;
    std::function<void(const Observation &)> onObservation;
    quint64 nextSeq = 0;

    // Every byte the child prints, in order.
    void feed(quint8 byte) { (void)byte; }

    quint64 takeSeq() { return nextSeq++; }
    void emitObservation(const Observation &observation)
    {
        if (onObservation)
            onObservation(observation);
    }
};

} // namespace obre
