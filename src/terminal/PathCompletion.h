#pragma once

#include "model/Session.h"
#include "terminal/RemotePathSuggestion.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

namespace obre {

// The completion sources of the address bar that need no window model.
namespace PathCompletion {

// The last 8 visited directories that begin with the trimmed query and are not the query
// itself, in visiting order; nothing for an empty query.
QList<RemotePathSuggestion> historySuggestions(const QStringList &stack, const QString &query);

// The sub-directories (and links to directories) of a local directory, "~" expanded,
// hidden ones included, sorted by name ignoring case; empty when it can't be listed.
QList<RemotePathSuggestion> listLocalDirectories(const QString &query);

// Each path ending in "/" is a directory; the name is the last path component.
QList<RemotePathSuggestion> suggestionsFromPaths(const QStringList &paths);

// The directory and the name prefix of a query: "/usr/lo" gives "/usr" and "lo".
struct QuerySplit {
    QString directory;
    QString prefix;
};
QuerySplit splitQuery(const QString &query);

// "'…'" with each "'" inside written as "'\''".
QString shellQuoted(const QString &path);

// The directory listing over ssh: the sub-directories of the query's directory whose names
// begin with its prefix (ignoring case), as full paths ending in "/", sorted by name. Rides
// on the terminal's master connection through the shared control socket, or becomes the
// master itself for a minute. Never fails: every problem gives an empty list. Cancelling the
// future drops the result but lets the ssh process finish.
struct RemoteListingOptions {
    QStringList leadingOptions; // ssh options placed first (ssh keeps the first value)
    QString knownHostsPath;     // empty: the program's known-hosts file
    // 0: none. The listing waits for ssh to end: its connect time-out bounds a dead host, and a
    // host that connects but never answers keeps the listing waiting.
    int timeoutMs = 0;
};
QFuture<QStringList> listRemoteDirectories(const Session &session, const QString &query,
                                           const RemoteListingOptions &options = {});

// The paths of an `ls -1p` listing of `directory`, filtered by `prefix` and sorted.
QStringList directoriesFromListing(const QString &output, const QString &directory, const QString &prefix);

} // namespace PathCompletion
} // namespace obre
