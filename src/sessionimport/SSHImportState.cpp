#include "sessionimport/SSHImportState.h"

#include "appstate/AppState.h"

#include <QFile>
#include <QStringDecoder>

namespace obre {

namespace {

// Header aliases in order of precedence; the first present one wins.
const QList<std::pair<ImportTargetField, QStringList>> &headerAliases()
{
    static const QList<std::pair<ImportTargetField, QStringList>> aliases{
        {ImportTargetField::displayName,
         {QStringLiteral("display_name"), QStringLiteral("name"), QStringLiteral("alias"), QStringLiteral("title"),
          QStringLiteral("label")}},
        {ImportTargetField::host,
         {QStringLiteral("host"), QStringLiteral("hostname"), QStringLiteral("ip"), QStringLiteral("ip_address"),
          QStringLiteral("server"), QStringLiteral("address")}},
        {ImportTargetField::port, {QStringLiteral("port"), QStringLiteral("ssh_port")}},
        {ImportTargetField::username,
         {QStringLiteral("username"), QStringLiteral("user"), QStringLiteral("login"), QStringLiteral("account"),
          QStringLiteral("ssh_user")}},
        {ImportTargetField::environment, {QStringLiteral("environment"), QStringLiteral("env"), QStringLiteral("tier")}},
        {ImportTargetField::subgroup,
         {QStringLiteral("subgroup"), QStringLiteral("sub_group"), QStringLiteral("group"), QStringLiteral("service"),
          QStringLiteral("team"), QStringLiteral("squad")}},
    };
    return aliases;
}

QString standardPortText(SessionType type)
{
    return type == SessionType::rdp ? QStringLiteral("3389") : QStringLiteral("22");
}

QString countText(qint64 n, const char *word)
{
    return QString::number(n) + u' ' + QLatin1StringView(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

SSHImportState::SSHImportState(QObject *parent)
    : QObject(parent)
{
}

void SSHImportState::setStep(ImportWizardStep step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit changed();
}

void SSHImportState::setDragging(bool dragging)
{
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    emit changed();
}

void SSHImportState::setMapping(ImportTargetField field, const QString &header)
{
    if (header.isEmpty())
        m_fieldMapping.remove(field);
    else
        m_fieldMapping.insert(field, header);
    emit changed();
}

QString SSHImportState::defaultPortText() const
{
    return standardPortText(m_sessionType);
}

void SSHImportState::setSessionType(SessionType type)
{
    if (type == m_sessionType)
        return;
    const QString previous = defaultPortText();
    m_sessionType = type;
    const QString typed = m_defaults.port.trimmed();
    if (typed.isEmpty() || typed == previous)
        m_defaults.port = defaultPortText();
    emit changed();
}

void SSHImportState::setDefaults(const Defaults &defaults)
{
    if (m_defaults == defaults)
        return;
    m_defaults = defaults;
    emit changed();
}

void SSHImportState::setDuplicateMode(DuplicateHandling mode)
{
    if (m_duplicateMode == mode)
        return;
    m_duplicateMode = mode;
    emit changed();
}

void SSHImportState::loadFile(const QString &path)
{
    QFile file(path);
    QString failure;
    QString text;
    if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure = file.errorString();
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = utf8.decode(bytes);
            if (utf8.hasError())
                failure = QStringLiteral("The file is not valid UTF-8 text.");
        }
    }
    if (!failure.isEmpty()) {
        m_parseError = QStringLiteral("Could not read file: ") + failure;
        m_parseResult.reset();
        m_fileName.clear();
        emit changed();
        return;
    }
    const QString name = path.section(u'/', -1);
    loadText(text, name);
}

void SSHImportState::loadText(const QString &text, const QString &fileName)
{
    CSVParser::ParseResult result = CSVParser::parse(text);
    if (result.error) {
        m_parseError = result.error;
        m_parseResult.reset();
        m_fileName = fileName;
        emit changed();
        return;
    }
    m_parseError.reset();
    m_parseResult = std::move(result);
    m_fileName = fileName;
    autoDetectMapping(m_parseResult->headers);
}

void SSHImportState::autoDetectMapping(const QStringList &headers)
{
    QHash<QString, QString> lookup;
    for (const QString &header : headers) {
        const QString key = trimBlanks(header.toLower());
        if (!lookup.contains(key))
            lookup.insert(key, header);
    }
    m_fieldMapping.clear();
    for (const auto &[field, aliases] : headerAliases())
        for (const QString &alias : aliases)
            if (const auto found = lookup.constFind(alias); found != lookup.cend()) {
                m_fieldMapping.insert(field, *found);
                break;
            }
    emit changed();
}

QString SSHImportState::mappedValue(const QHash<QString, QString> &row, ImportTargetField field) const
{
    const QString header = m_fieldMapping.value(field);
    if (header.isEmpty())
        return {};
    const auto cell = row.constFind(header);
    return cell == row.cend() ? QString() : trimBlanks(*cell);
}

ImportPreviewRow SSHImportState::makePreviewRow(const QHash<QString, QString> &cells) const
{
    ImportPreviewRow row;
    row.displayName = mappedValue(cells, ImportTargetField::displayName);
    row.host = mappedValue(cells, ImportTargetField::host);
    row.portStr = mappedValue(cells, ImportTargetField::port);
    row.username = mappedValue(cells, ImportTargetField::username);
    row.rawEnvironment = mappedValue(cells, ImportTargetField::environment);
    row.subgroup = mappedValue(cells, ImportTargetField::subgroup);
    const Defaults &d = m_defaults;
    if (row.portStr.isEmpty() || d.overridePort)
        row.portStr = d.port.isEmpty() ? defaultPortText() : d.port;
    if ((row.username.isEmpty() || d.overrideUsername) && !d.username.isEmpty())
        row.username = d.username;
    if ((row.rawEnvironment.isEmpty() || d.overrideEnvironment) && !d.environment.isEmpty())
        row.rawEnvironment = d.environment;
    if ((row.subgroup.isEmpty() || d.overrideSubgroup) && !d.subgroup.isEmpty())
        row.subgroup = d.subgroup;
    return row;
}

ImportPreviewRow SSHImportState::markDuplicate(ImportPreviewRow row, const QList<Session> &sessions) const
{
    if (!row.isValid())
        return row;
    const QString host = trimBlanks(row.host);
    const qint64 port = row.port();
    const QString user = trimBlanks(row.username);
    for (const Session &session : sessions)
        if (session.type == m_sessionType && session.host == host && session.port == port
            && session.username == user) {
            row.status.isDuplicate = true;
            row.duplicateMatchId = session.id;
            break;
        }
    return row;
}

void SSHImportState::rebuildPreviewRows(const QList<Session> &sessions)
{
    if (!m_parseResult)
        return;
    // The first saved session of each connection, so that a large file is matched in one pass.
    QHash<QString, const Session *> firstByConnection;
    const auto key = [](const QString &host, qint64 port, const QString &user) {
        return host + u'\n' + QString::number(port) + u'\n' + user;
    };
    for (const Session &session : sessions)
        if (session.type == m_sessionType) {
            const QString k = key(session.host, session.port, session.username);
            if (!firstByConnection.contains(k))
                firstByConnection.insert(k, &session);
        }

    QList<ImportPreviewRow> rows;
    rows.reserve(m_parseResult->rows.size());
    for (const QHash<QString, QString> &cells : m_parseResult->rows) {
        ImportPreviewRow row = makePreviewRow(cells);
        row.status = validateImportRow(row);
        if (row.isValid())
            if (const Session *match =
                    firstByConnection.value(key(trimBlanks(row.host), row.port(), trimBlanks(row.username)))) {
                row.status.isDuplicate = true;
                row.duplicateMatchId = match->id;
            }
        rows << std::move(row);
    }
    m_previewRows = std::move(rows);
    emit changed();
}

void SSHImportState::editRow(const ImportPreviewRow &edited, const QList<Session> &sessions)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == edited.id) {
            row = edited;
            revalidateRow(edited.id, sessions);
            return;
        }
}

void SSHImportState::revalidateRow(const QUuid &id, const QList<Session> &sessions)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == id) {
            row.status = validateImportRow(row);
            row.duplicateMatchId.reset();
            if (row.isValid())
                row = markDuplicate(row, sessions);
            emit changed();
            return;
        }
}

QList<ImportPreviewRow> SSHImportState::errorRows() const
{
    QList<ImportPreviewRow> rows;
    for (const ImportPreviewRow &row : m_previewRows)
        if (!row.isValid())
            rows << row;
    return rows;
}

QList<ImportPreviewRow> SSHImportState::validRows() const
{
    QList<ImportPreviewRow> rows;
    for (const ImportPreviewRow &row : m_previewRows)
        if (row.isValid())
            rows << row;
    return rows;
}

QList<ImportPreviewRow> SSHImportState::duplicateRows() const
{
    QList<ImportPreviewRow> rows;
    for (const ImportPreviewRow &row : m_previewRows)
        if (row.isValid() && row.status.isDuplicate)
            rows << row;
    return rows;
}

qsizetype SSHImportState::skippedDuplicateCount() const
{
    return m_duplicateMode == DuplicateHandling::skip ? duplicateRows().size() : 0;
}

QList<ImportPreviewRow> SSHImportState::rowsToImport() const
{
    QList<ImportPreviewRow> rows;
    for (const ImportPreviewRow &row : m_previewRows)
        if (row.isValid() && (!row.status.isDuplicate || m_duplicateMode != DuplicateHandling::skip))
            rows << row;
    return rows;
}

EnvironmentID SSHImportState::environmentFor(const ImportPreviewRow &row, const std::optional<Session> &saved) const
{
    if (const std::optional<EnvironmentID> named = normalizeImportEnvironment(row.rawEnvironment))
        return *named;
    return saved ? saved->environment : EnvironmentID::dev;
}

Session SSHImportState::updatedSession(const ImportPreviewRow &row, const Session &saved) const
{
    Session session = saved;
    if (const QString name = row.resolvedName(); !name.isEmpty())
        session.name = name;
    session.host = trimBlanks(row.host);
    session.port = row.port();
    session.unreadablePort.reset();
    session.username = trimBlanks(row.username);
    // A row that names no environment leaves the saved session where it is.
    if (normalizeImportEnvironment(row.rawEnvironment)) {
        session.environment = environmentFor(row, saved);
        session.group = displayName(session.environment);
    }
    if (const QString subgroup = trimBlanks(row.subgroup); !subgroup.isEmpty())
        session.subgroup = subgroup;
    return session;
}

QList<ImportEnvironmentChange> SSHImportState::protectedEnvironmentChanges(const QList<Session> &sessions) const
{
    QList<ImportEnvironmentChange> changes;
    if (m_duplicateMode != DuplicateHandling::update)
        return changes;
    QHash<QUuid, const Session *> byId;
    for (const Session &session : sessions)
        if (!byId.contains(session.id))
            byId.insert(session.id, &session);
    for (const ImportPreviewRow &row : m_previewRows) {
        if (!row.isValid() || !row.status.isDuplicate || !row.duplicateMatchId)
            continue;
        const Session *saved = byId.value(*row.duplicateMatchId);
        if (!saved)
            continue;
        const EnvironmentID to = updatedSession(row, *saved).environment;
        if (to != saved->environment && (isProtected(to) || isProtected(saved->environment)))
            changes << ImportEnvironmentChange{saved->id, saved->name, saved->environment, to};
    }
    return changes;
}

std::optional<SafeguardConfirmation> SSHImportState::importConfirmation(const QList<Session> &sessions) const
{
    const QList<ImportEnvironmentChange> changes = protectedEnvironmentChanges(sessions);
    if (changes.isEmpty())
        return std::nullopt;
    bool touchesProd = false;
    QStringList lines;
    for (const ImportEnvironmentChange &change : changes) {
        touchesProd = touchesProd || change.from == EnvironmentID::prod || change.to == EnvironmentID::prod;
        lines << QStringLiteral("'%1': %2 \u2192 %3").arg(change.name, displayName(change.from), displayName(change.to));
    }
    const QString phrase = displayName(touchesProd ? EnvironmentID::prod : EnvironmentID::staging);
    return SafeguardConfirmation{
        QStringLiteral("Change the Environment of %1?").arg(countText(changes.size(), "Session")),
        QStringLiteral("This import moves saved sessions between environments:\n") + lines.join(u'\n'), phrase,
        QStringLiteral("Import")};
}

Session SSHImportState::makeSession(const ImportPreviewRow &row, const QString &host, qint64 port,
                                    const QString &username, EnvironmentID environment) const
{
    Session session;
    session.id = QUuid::createUuid();
    session.name = row.resolvedName();
    session.host = host;
    session.port = port;
    session.username = username;
    session.type = m_sessionType;
    session.colorHex = QStringLiteral("#4A90D9");
    session.group = displayName(environment);
    session.subgroup = trimBlanks(row.subgroup);
    session.isFavorite = false;
    session.environment = environment;
    session.domain = m_sessionType == SessionType::rdp ? trimBlanks(m_defaults.domain) : QString();
    return session;
}

void SSHImportState::performImport(AppState &appState)
{
    ImportSummary summary;
    SessionImportBatch batch;
    QStringList moved;
    QHash<QUuid, Session> updatedById;
    for (const ImportPreviewRow &row : m_previewRows) {
        if (!row.isValid()) {
            ++summary.failed;
            continue;
        }
        const bool duplicate = row.status.isDuplicate;
        if (duplicate && m_duplicateMode == DuplicateHandling::skip) {
            ++summary.skipped;
            continue;
        }
        if (duplicate && m_duplicateMode == DuplicateHandling::update) {
            // Two rows may update one session: the later row builds on the earlier one.
            std::optional<Session> saved;
            if (row.duplicateMatchId) {
                if (const auto earlier = updatedById.constFind(*row.duplicateMatchId); earlier != updatedById.cend())
                    saved = *earlier;
                else
                    saved = appState.inventory().session(*row.duplicateMatchId);
            }
            if (!saved) {
                ++summary.failed;
                continue;
            }
            const Session session = updatedSession(row, *saved);
            if (session.environment != saved->environment)
                moved << QStringLiteral("%1: %2 \u2192 %3")
                             .arg(session.name, displayName(saved->environment), displayName(session.environment));
            updatedById.insert(session.id, session);
            ++summary.updated;
            continue;
        }
        batch.created << makeSession(row, trimBlanks(row.host), row.port(), trimBlanks(row.username),
                                     environmentFor(row, std::nullopt));
        ++summary.created;
    }
    for (const Session &session : std::as_const(updatedById))
        batch.updated << session;
    batch.summary = QStringLiteral("Bulk SSH import: %1 created, %2 updated, %3 skipped, %4 failed")
                        .arg(summary.created)
                        .arg(summary.updated)
                        .arg(summary.skipped)
                        .arg(summary.failed);
    batch.details = {{QStringLiteral("created"), QString::number(summary.created)},
                     {QStringLiteral("updated"), QString::number(summary.updated)},
                     {QStringLiteral("skipped"), QString::number(summary.skipped)},
                     {QStringLiteral("failed"), QString::number(summary.failed)},
                     {QStringLiteral("source"), m_fileName}};
    if (!moved.isEmpty())
        batch.details.insert(QStringLiteral("environmentChanges"), moved.join(QStringLiteral("; ")));

    if (!appState.importSessions(batch)) {
        m_importError = QStringLiteral("The sessions could not be saved, so nothing was imported. "
                                       "See the console for the reason.");
        emit changed();
        return;
    }
    m_importError.reset();
    m_importSummary = summary;
    m_step = ImportWizardStep::result;
    emit changed();
}

} // namespace obre

#include "moc_SSHImportState.cpp"
