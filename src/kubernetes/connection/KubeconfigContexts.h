#pragma once

#include "kubernetes/connection/KubeConfig.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// The context names a kubeconfig text holds, in the order of the text, and the one it names
// as current.
struct DetectedKubeContexts {
    QStringList names;
    QString current;
    // The credential plug-in each context's user runs, as its command line (see below).
    QMap<QString, QString> execCommandLines = {};

    bool operator==(const DetectedKubeContexts &) const = default;
};

// Parses the text; when the parser refuses it, a line scan finds the entries of the top-level
// "contexts:" list and the "current-context:" line instead.
DetectedKubeContexts detectKubeContexts(const QString &yaml);
// The kubeconfig the detection reads in full; nothing when the text is to be scanned instead.
std::optional<KubeConfig> readKubeconfigForDetection(const QString &yaml);
// The contexts of a kubeconfig read in full (unnamed ones left out).
DetectedKubeContexts detectedContextsOf(const KubeConfig &config);
// The line scan on its own.
DetectedKubeContexts scanKubeContexts(const QString &yaml);
// The context to preselect: the present choice when it is among the names, else the current
// context, else the first name, else nothing.
QString chooseKubeContext(const QString &present, const DetectedKubeContexts &detected);

// The credential plug-in that connecting through `context` would run, when its user names one.
std::optional<KubeExecConfig> execPluginFor(const QString &yaml, const QString &context);
// "aws eks get-token --cluster-name prod" as the user should see it before it first runs.
QString execPluginCommandLine(const KubeExecConfig &exec);

} // namespace obre
