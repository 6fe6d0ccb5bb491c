#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// One line of an ssh child's error output as the console shows it.
struct TunnelErrorLine {
    QString text;
    bool isError = false; // it speaks of an error, a failure, a refusal or a warning
    bool operator==(const TunnelErrorLine &) const = default;
};

// The lines of one chunk of error output, split by itself at any line break, trimmed, without
// the empty ones and without ssh's own "debug" lines. Nothing when the chunk is not UTF-8: such
// a chunk is dropped as a whole.
std::optional<QList<TunnelErrorLine>> tunnelErrorLines(const QByteArray &chunk);

} // namespace obre
