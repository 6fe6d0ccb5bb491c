#pragma once

#include <QString>
#include <QUuid>

namespace obre {

// One line of a pod's log as the log view shows it: without the leading timestamp the
// server adds, and marked when it looks like an error or (failing that) a warning.
struct K8sLogLine {
    QUuid id; // new for every line, so two equal lines stay two rows
    QString text;
    bool isError = false;
    bool isWarn = false;

    static K8sLogLine fromRaw(const QString &raw);
    bool operator==(const K8sLogLine &) const = default;
};

} // namespace obre
