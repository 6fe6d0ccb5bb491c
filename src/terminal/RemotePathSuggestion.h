#pragma once

#include <QList>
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

// One entry of the folder being completed in.
struct RemotePathEntry {
    QString name;
    bool isDirectory = false;
    bool operator==(const RemotePathEntry &) const = default;
};

// The entries of `folder` offered for `prefix`: those whose name starts with it (any case),
// folders first, each group by name in the user's locale whatever the case. Hidden names
// (a leading ".") are offered only for a prefix that starts with "." too, as a shell does.
QList<RemotePathSuggestion> rankRemotePathCompletions(QList<RemotePathEntry> entries, const QString &folder,
                                                      const QString &prefix);

} // namespace obre
