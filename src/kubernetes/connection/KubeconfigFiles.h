#pragma once

#include <yaml-cpp/yaml.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// The user's own kubeconfig, and the one-context copy kept per cluster.
namespace KubeconfigFiles {

// The user's live kubeconfig, always ~/.kube/config: $KUBECONFIG is not read.
QString livePath();

// The live kubeconfig's tree, its relative paths resolved against its own folder. Nothing when
// the file cannot be read; a file whose tree is refused (KubeYAMLParser::load) gives nothing and
// puts the reason in `refused` ("<path>: <reason>").
std::optional<YAML::Node> loadLive(QString *refused = nullptr);

// Makes the file paths of the tree absolute against `folder`: a cluster's
// certificate-authority, a user's client-certificate, client-key and tokenFile, and an exec
// command written as a relative path with a "/" in it. "~…" paths stay as written.
void resolvePaths(YAML::Node &root, const QString &folder);

// A file's whole text, when it can be read and is UTF-8.
std::optional<QString> readText(const QString &path);

// The file a kubeconfig names, as the shell expands a leading "~": "~" and "~/…" in the home
// folder, "~user" and "~user/…" in that user's. Nothing for an unknown user, for "~+" and
// "~-" (the shell's working folders) and for a path still relative: a kubeconfig's file is
// never looked for in the program's working folder.
std::optional<QString> expandHome(const QString &path);

// The first entry named `name` in the list ("clusters", "contexts" or "users") that a reader
// can use: a mapping under "cluster" with a server text, under "context", under "user".
// KubeConfig keeps only such entries, so its lookups and the snapshot take the same one.
std::optional<YAML::Node> usableEntry(const YAML::Node &root, const char *list, const QString &name);

// A kubeconfig that holds only `context`, its cluster and its user (when there is one), with the
// certificate and key files they name inlined as "-data" keys, so that it reaches no other
// cluster and no other user's credentials. Nothing when the context or its cluster is missing.
std::optional<QString> minifiedFlattened(const YAML::Node &root, const QString &context);

} // namespace KubeconfigFiles
} // namespace obre
