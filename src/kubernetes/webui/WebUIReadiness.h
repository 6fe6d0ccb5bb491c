#pragma once

#include "kubernetes/models/WebUIError.h"

#include <QString>
#include <QUrl>

namespace obre {

// How far a web-UI tab's connection has come, in the order it passes through the cases.
struct WebUIReadiness {
    enum class Case { resolving, forwarding, probing, ready, failed, stopped };

    Case state = Case::resolving;
    QUrl url;       // ready
    QString reason; // failed

    // "Resolving backend…", "Starting port-forward…", "Verifying connectivity…", "Ready",
    // "Failed: " + reason, "Stopped".
    QString label() const;

    bool operator==(const WebUIReadiness &) const = default;
};

using kube::WebUIError;

} // namespace obre
