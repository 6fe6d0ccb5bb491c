/*
 * Ranks sessions against a typed query. matchingSessions normalises the text, scores each session
 * by name, subtitle and kind, then sorts; sessionSearchMatches is the unsorted step, for callers
 * that bring a normalised query.
 */
#include "sessionlist/SessionSearch.h"

#include <algorithm>

namespace obre {

QString normalizedSearchQuery(const QString &raw)
{
    return raw.trimmed().toLower();
}

int searchScore(const QString &title, const QString &subtitle, const QString &kind, const QString &query)
{
    const QString t = title.toLower();
    const QString s = subtitle.toLower();
    // The tests run from the highest score down and the first hit returns. For "web" with subtitle
    // "root@db1 …", the query "we" gives 800, "root" 700 and "db1" 400.
    if (t == query)
        return 1000;
    if (s == query)
        return 900;
    if (t.startsWith(query))
        return 800;
    if (s.startsWith(query))
        return 700;
    if (t.contains(query))
        return 500;
    if (s.contains(query))
        return 400;
    if (kind.toLower().contains(query))
        return 100;
    return 0;
}

QString sessionSearchSubtitle(const Session &session)
{
    const QString label =
        session.type == SessionType::local ? QStringLiteral("LOCAL") : displayName(session.environment);
    return session.username + u'@' + session.host + u' ' + label;
}

QList<ScoredSession> sessionSearchMatches(const QList<Session> &sessions, const QString &normalizedQuery)
{
    // Part of this word matches too, so the query "sess" lists every session, with at least 100.
    static const QString kind = QStringLiteral("session");
    QList<ScoredSession> matches;
    for (const Session &session : sessions) {
        const int score = searchScore(session.name, sessionSearchSubtitle(session), kind, normalizedQuery);
        if (score > 0)
            matches.append({session, score});
    }
    return matches;
}

QList<Session> matchingSessions(const QList<Session> &sessions, const QString &rawQuery)
{
    const QString query = normalizedSearchQuery(rawQuery);
    // An empty query has to stop here, since every title starts with the empty string and would
    // score.
    if (query.isEmpty())
        return {};
    QList<ScoredSession> matches = sessionSearchMatches(sessions, query);
    // The stable sort is what keeps equal scores in list order.
    std::stable_sort(matches.begin(), matches.end(), [](const auto &a, const auto &b) { return a.score > b.score; });
    QList<Session> result;
    result.reserve(matches.size());
    for (const auto &match : std::as_const(matches))
        result.append(match.session);
    return result;
}

} // namespace obre
