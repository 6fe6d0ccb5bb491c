#pragma once

#include "app/SessionToolbarValues.h"
#include "terminal/PathCompletion.h"
#include "terminal/RemotePathSuggestion.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace obre {

class AppState;

// What the toolbar's buttons and its address bar do for the selected tab. Each action does
// nothing when what it needs is missing. UI thread only.
namespace SessionToolbarActions {

void goBack(AppState &state, const SessionToolbarValues &values);
void goForward(AppState &state, const SessionToolbarValues &values);
void reloadOrReconnect(AppState &state, const SessionToolbarValues &values);
void toggleFavorite(AppState &state, const SessionToolbarValues &values);
// The web tab's address without user and password, for the default browser; none without one.
std::optional<QUrl> externalAddress(const AppState &state, const SessionToolbarValues &values);

// Whether the terminal of a session waits at its shell prompt.
using PromptCheck = std::function<bool(const QUuid &sessionId)>;
enum class NavigateOutcome { sent, notAtPrompt, nothing };
// A file browser goes to the path; a terminal is sent "cd '<path>'" and a line feed, but
// only while it shows its shell prompt (typing into a running program would hand it the
// command). A path with any control character is never sent.
NavigateOutcome navigateToPath(AppState &state, const SessionToolbarValues &values, const QString &path,
                               const PromptCheck &atPrompt);

// The address bar's entries for a directory: the file browser's own listing, nothing for a
// file browser without one, the local disk, a live ssh listing (the terminal's history
// when that gives nothing), or the history. Never fails.
QFuture<QList<RemotePathSuggestion>> completions(AppState &state, const SessionToolbarValues &values,
                                                 const QString &query,
                                                 const PathCompletion::RemoteListingOptions &options = {});

} // namespace SessionToolbarActions
} // namespace obre
