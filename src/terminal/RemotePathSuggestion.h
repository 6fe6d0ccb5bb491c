#pragma once

#include <QString>

namespace obre {

// One entry offered for completing a remote path; identified by its path.
struct RemotePathSuggestion {
    QString name;
    QString path;
    bool isDirectory = false;

    bool operator==(const RemotePathSuggestion &) const = default;
};

// What the user typed, split into the folder to list (always ending in "/") and the name
// prefix to match.
struct RemotePathCompletionQuery {
    QString typed;
    QString folder;
    QString prefix;
    bool operator==(const RemotePathCompletionQuery &) const = default;
};
RemotePathCompletionQuery splitRemotePathForCompletion(const QString &typed);

// The completed path of a chosen entry; a folder ends in "/".
QString joinRemotePath(const QString &folder, const QString &name, bool isDirectory);

} // namespace obre
