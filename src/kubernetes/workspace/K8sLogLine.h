#pragma once

#include <QString>

namespace obre {

// One line of a pod's log as the log view shows it: without the leading timestamp the
// server adds, and marked when it looks like an error or (failing that) a warning.
struct K8sLogLine {
    QString text;
    bool isError = false;
    bool isWarn = false;

    static K8sLogLine fromRaw(const QString &raw);
    bool operator==(const K8sLogLine &) const = default;
};

} // namespace obre
