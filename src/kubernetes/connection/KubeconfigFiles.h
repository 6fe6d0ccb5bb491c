#pragma once

#include <yaml-cpp/yaml.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// The user's kubeconfig files as kubectl reads them, and the one-context copy kept per cluster.
namespace KubeconfigFiles {

// The files of $KUBECONFIG (":"-separated, empty entries skipped), else ~/.kube/config.
QStringList livePaths();

// The live files merged as kubectl merges them: a cluster, context or user name (and any other
// top-level key) is taken from the first file that has it, current-context from the first file
// that sets it. Each file's relative paths are resolved against its own folder first. Nothing
// when no file could be read.
std::optional<YAML::Node> loadLive(const QStringList &paths = livePaths());

// Makes the file paths of the tree absolute against `folder`: a cluster's
// certificate-authority, a user's client-certificate, client-key and tokenFile, and an exec
// command written as a relative path with a "/" in it. "~/…" paths stay as written.
void resolvePaths(YAML::Node &root, const QString &folder);

// A file's whole text, when it can be read and is UTF-8.
std::optional<QString> readText(const QString &path);

// "~" or "~/…" with the home folder in place of "~".
QString expandHome(const QString &path);

// A kubeconfig that holds only `context`, its cluster and its user (when there is one), with the
// certificate and key files they name inlined as "-data" keys, so that it reaches no other
// cluster and no other user's credentials. Nothing when the context or its cluster is missing.
std::optional<QString> minifiedFlattened(const YAML::Node &root, const QString &context);

} // namespace KubeconfigFiles
} // namespace obre
