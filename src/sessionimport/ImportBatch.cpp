#include "sessionimport/ImportBatch.h"

#include "core/BlankText.h"

#include <QHash>

namespace obre {

EnvironmentID importedEnvironment(const ImportPreviewRow &row)
{
    return normalizeImportEnvironment(row.rawEnvironment).value_or(EnvironmentID::dev);
}

Session newImportedSession(const ImportPreviewRow &row, const ImportBatchRules &rules)
{
    const EnvironmentID environment = importedEnvironment(row);
    Session session;
    session.id = QUuid::createUuid();
    session.name = row.resolvedName();
    session.host = trimBlanks(row.host);
    session.port = row.port();
    session.username = trimBlanks(row.username);
    session.type = rules.type;
    session.colorHex = QStringLiteral("#4A90D9");
    session.group = displayName(environment);
    session.subgroup = trimBlanks(row.subgroup);
    session.isFavorite = false;
    session.environment = environment;
    session.domain = rules.type == SessionType::rdp ? trimBlanks(rules.domain) : QString();
    return session;
}

Session updatedImportedSession(const ImportPreviewRow &row, const Session &saved, const ImportBatchRules &rules)
{
    Session session = saved;
    if (const QString name = row.resolvedName(); !name.isEmpty() && !rules.keepsSavedName)
        session.name = name;
    session.host = trimBlanks(row.host);
    session.port = row.port();
    session.unreadablePort.reset();
    session.username = trimBlanks(row.username);
    // A row whose environment the user did not name leaves the saved session where it is.
    if (rules.namesEnvironment && rules.namesEnvironment(row)) {
        session.environment = importedEnvironment(row);
        session.group = displayName(session.environment);
    }
    if (const QString subgroup = trimBlanks(row.subgroup); !subgroup.isEmpty())
        session.subgroup = subgroup;
    return session;
}

QString environmentChangeLine(const ImportEnvironmentChange &change)
{
    return QStringLiteral("'%1': %2 \u2192 %3").arg(change.name, displayName(change.from), displayName(change.to));
}

ImportBatchPlan planImport(const QList<ImportPreviewRow> &rows, const ImportBatchRules &rules,
                           const std::function<std::optional<Session>(const QUuid &)> &savedSession)
{
    ImportBatchPlan plan;
    ImportCounts &counts = plan.counts;
    QStringList moved;
    QHash<QUuid, Session> updatedById;
    QList<QUuid> updateOrder;
    for (const ImportPreviewRow &row : rows) {
        if (!row.isValid()) {
            ++counts.failed;
            continue;
        }
        const bool duplicate = row.status.isDuplicate;
        if (duplicate && rules.mode == DuplicateHandling::skip) {
            ++counts.skipped;
            continue;
        }
        if (duplicate && rules.mode == DuplicateHandling::update) {
            std::optional<Session> saved;
            if (row.duplicateMatchId) {
                if (const auto earlier = updatedById.constFind(*row.duplicateMatchId); earlier != updatedById.cend())
                    saved = *earlier;
                else
                    saved = savedSession(*row.duplicateMatchId);
            }
            if (!saved) {
                ++counts.failed;
                continue;
            }
            const Session session = updatedImportedSession(row, *saved, rules);
            if (session.environment != saved->environment)
                moved << QStringLiteral("%1: %2 \u2192 %3")
                             .arg(session.name, displayName(saved->environment), displayName(session.environment));
            if (!updatedById.contains(session.id))
                updateOrder << session.id;
            updatedById.insert(session.id, session);
            ++counts.updated;
            continue;
        }
        plan.batch.created << newImportedSession(row, rules);
        ++counts.created;
    }
    for (const QUuid &id : updateOrder)
        plan.batch.updated << updatedById.value(id);
    plan.batch.summary = QStringLiteral("%1: %2 created, %3 updated, %4 skipped, %5 failed")
                             .arg(rules.summaryLead)
                             .arg(counts.created)
                             .arg(counts.updated)
                             .arg(counts.skipped)
                             .arg(counts.failed);
    plan.batch.details = {{QStringLiteral("created"), QString::number(counts.created)},
                          {QStringLiteral("updated"), QString::number(counts.updated)},
                          {QStringLiteral("skipped"), QString::number(counts.skipped)},
                          {QStringLiteral("failed"), QString::number(counts.failed)},
                          {QStringLiteral("source"), rules.source}};
    if (!moved.isEmpty())
        plan.batch.details.insert(QStringLiteral("environmentChanges"), moved.join(QStringLiteral("; ")));
    return plan;
}

ImportPreviewRow markDuplicateRow(ImportPreviewRow row, const QList<Session> &sessions, SessionType type)
{
    if (!row.isValid())
        return row;
    const QString host = trimBlanks(row.host);
    const qint64 port = row.port();
    const QString user = trimBlanks(row.username);
    for (const Session &session : sessions)
        if (session.type == type && session.host == host && session.port == port && session.username == user) {
            row.status.isDuplicate = true;
            row.duplicateMatchId = session.id;
            break;
        }
    return row;
}

std::expected<ImportCounts, QString> runImport(AppState &appState, const QList<ImportPreviewRow> &rows,
                                               const ImportBatchRules &rules)
{
    const ImportBatchPlan plan =
        planImport(rows, rules, [&appState](const QUuid &id) { return appState.inventory().session(id); });
    if (!appState.importSessions(plan.batch))
        return std::unexpected(QStringLiteral("The sessions could not be saved, so nothing was imported. "
                                              "See the console for the reason."));
    return plan.counts;
}

QList<ImportEnvironmentChange> protectedEnvironmentChanges(const QList<ImportPreviewRow> &rows,
                                                           const ImportBatchRules &rules,
                                                           const QList<Session> &sessions)
{
    QList<ImportEnvironmentChange> changes;
    if (rules.mode != DuplicateHandling::update)
        return changes;
    QHash<QUuid, const Session *> byId;
    for (const Session &session : sessions)
        if (!byId.contains(session.id))
            byId.insert(session.id, &session);
    for (const ImportPreviewRow &row : rows) {
        if (!row.isValid() || !row.status.isDuplicate || !row.duplicateMatchId)
            continue;
        const Session *saved = byId.value(*row.duplicateMatchId);
        if (!saved)
            continue;
        const EnvironmentID to = updatedImportedSession(row, *saved, rules).environment;
        if (to != saved->environment && (isProtected(to) || isProtected(saved->environment)))
            changes << ImportEnvironmentChange{saved->id, saved->name, saved->environment, to};
    }
    return changes;
}

std::optional<SafeguardConfirmation> environmentChangeConfirmation(const QList<ImportEnvironmentChange> &changes)
{
    if (changes.isEmpty())
        return std::nullopt;
    bool touchesProd = false;
    QStringList lines;
    for (const ImportEnvironmentChange &change : changes) {
        touchesProd = touchesProd || change.from == EnvironmentID::prod || change.to == EnvironmentID::prod;
        lines << environmentChangeLine(change);
    }
    const qsizetype n = changes.size();
    return SafeguardConfirmation{
        QStringLiteral("Change the Environment of %1 Session%2?").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")),
        QStringLiteral("This import moves saved sessions between environments:\n") + lines.join(u'\n'),
        displayName(touchesProd ? EnvironmentID::prod : EnvironmentID::staging), QStringLiteral("Import")};
}

} // namespace obre
