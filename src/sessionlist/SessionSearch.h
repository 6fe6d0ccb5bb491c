#pragma once

#include "model/Session.h"

#include <QList>
#include <QString>

namespace obre {

// The query as the searches compare it: trimmed at both ends, lower-cased; empty means no search.
QString normalizedSearchQuery(const QString &raw);

// The one relevance score of the searches: 1000, 900, 800, 700, 500, 400, 100 or 0. The
// query must already be normalised; title, subtitle and kind are lower-cased here.
int searchScore(const QString &title, const QString &subtitle, const QString &kind, const QString &query);

// "user@host ENV" ("LOCAL" for a local session): what a session is found by besides its name.
QString sessionSearchSubtitle(const Session &session);

struct ScoredSession {
    Session session;
    int score = 0;
};
// Every session scoring above 0, with its score, in list order.
QList<ScoredSession> sessionSearchMatches(const QList<Session> &sessions, const QString &normalizedQuery);

// The sessions matching the raw filter text, best first; equal scores keep the list order.
QList<Session> matchingSessions(const QList<Session> &sessions, const QString &rawQuery);

} // namespace obre
