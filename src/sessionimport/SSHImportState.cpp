/*
 * Turns CSV text into import rows that are checked against the saved sessions. Loading a text
 * parses it and guesses which column feeds which field; rebuildPreviewRows then combines that
 * mapping with the bulk defaults, validates each row and marks duplicates. The setters for
 * mapping, session type and defaults do not rebuild the rows themselves, so a rebuild has to
 * follow before the rows show the new values. Saved sessions come in as arguments and are not kept
 * here.
 */
#include "sessionimport/SSHImportState.h"

#include "appstate/AppState.h"
#include "core/BlankText.h"

#include <QFile>
#include <QStringDecoder>

namespace obre {

namespace {

// Header aliases in order of precedence; the first present one wins.
const QList<std::pair<ImportTargetField, QStringList>> &headerAliases()
{
    // Aliases must be lower case without outer blanks, because autoDetectMapping looks them up
    // among headers folded that way. No alias stands under two fields, so detection cannot give
    // one column to both. With a "name" and a "title" column, "name" feeds the display name.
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

} // namespace

SSHImportState::SSHImportState(QObject *parent)
    : ImportReviewState(parent)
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
    // A missing entry and an empty header mean the same to mappedValue, so removal keeps the map
    // free of blank entries. Unlike the other setters, this one emits even when nothing changed.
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
    // Taken before the type changes, since defaultPortText() reads m_sessionType.
    const QString previous = defaultPortText();
    m_sessionType = type;
    const QString typed = trimBlanks(m_defaults.port);
    // Switching from SSH to RDP turns "22" or a blank port into "3389", while "2222" stays. A "22"
    // typed by hand looks the same as the default and is replaced too.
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

void SSHImportState::loadFile(const QString &path)
{
    QFile file(path);
    QString failure;
    QString text;
    if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        // readAll() returns whatever it got, so only the error state tells a failed read from an
        // empty file.
        if (file.error() != QFileDevice::NoError) {
            failure = file.errorString();
        } else {
            // Stateless makes a character cut off at the end of the file an error instead of a
            // remainder kept for a next call.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The conversion runs when the result is assigned to a QString, so hasError() means
            // something only after this line.
            text = utf8.decode(bytes);
            if (utf8.hasError())
                failure = QStringLiteral("The file is not valid UTF-8 text.");
        }
    }
    // The parsed result is dropped along with the failure, so m_parseError and m_parseResult are
    // not both set; loadText keeps the same rule.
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
        // The text was read but not understood, so the file keeps its name here, unlike in a
        // failed read.
        m_fileName = fileName;
        emit changed();
        return;
    }
    m_parseError.reset();
    m_parseResult = std::move(result);
    m_fileName = fileName;
    // This call emits the one changed() of a successful load, once result, name and mapping belong
    // together.
    autoDetectMapping(m_parseResult->headers);
}

void SSHImportState::autoDetectMapping(const QStringList &headers)
{
    // Maps the folded header to its spelling in the file, because mappedValue looks cells up by
    // that spelling: " Host " is found as "host" but stored as " Host ". If two headers fold
    // alike, the first one counts.
    QHash<QString, QString> lookup;
    for (const QString &header : headers) {
        const QString key = trimBlanks(header.toLower());
        if (!lookup.contains(key))
            lookup.insert(key, header);
    }
    // Columns chosen by hand are dropped as well; they may not exist in the new file.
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
    // An unmapped field, an absent cell and a blank cell all come back empty, so makePreviewRow
    // treats each as missing.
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
    // The port falls back to the type's standard one, so an SSH row without a port and without a
    // default gets "22". With overridePort set, that happens even to a row that had "2222".
    if (row.portStr.isEmpty() || d.overridePort)
        row.portStr = d.port.isEmpty() ? defaultPortText() : d.port;
    // An empty default does nothing even with its override on, so it cannot wipe a column. With
    // the default "ubuntu", a cell "root" stays unless overrideUsername is set. Environment and
    // subgroup follow the same rule.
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
    // Serves the recheck of a single row. rebuildPreviewRows matches through its own index, so a
    // change to what counts as the same connection has to reach both.
    return markDuplicateRow(std::move(row), sessions, m_sessionType);
}

void SSHImportState::rebuildPreviewRows(const QList<Session> &sessions)
{
    if (!m_parseResult)
        return;
    // The first saved session of each connection, so that a large file is matched in one pass.
    QHash<QString, const Session *> firstByConnection;
    // The line feeds keep the parts apart: without them host "a1" with port 22 and host "a" with
    // port 122 would both begin "a122".
    const auto key = [](const QString &host, qint64 port, const QString &user) {
        return host + u'\n' + QString::number(port) + u'\n' + user;
    };
    // Only sessions of the imported type count, so an RDP session does not match an SSH row. The
    // index points into the caller's list and must not outlive this call.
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
        // Invalid rows are left unmatched. Cells are already trimmed, but a default username
        // arrives as typed, hence the trimming here. The comparison is case-sensitive, and a key
        // not found yields a null pointer.
        if (row.isValid())
            if (const Session *match =
                    firstByConnection.value(key(trimBlanks(row.host), row.port(), trimBlanks(row.username)))) {
                row.status.isDuplicate = true;
                row.duplicateMatchId = match->id;
            }
        rows << std::move(row);
    }
    // The whole list is replaced, so edits made to single rows do not survive a rebuild.
    m_previewRows = std::move(rows);
    emit changed();
}

void SSHImportState::setRow(const ImportPreviewRow &edited)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == edited.id) {
            row = edited;
            emit changed();
            return;
        }
}

void SSHImportState::editRow(const ImportPreviewRow &edited, const QList<Session> &sessions)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == edited.id) {
            row = edited;
            // The edit must be stored first, because revalidateRow looks the row up by id and
            // checks what it finds. It also emits changed(), so this method does not.
            revalidateRow(edited.id, sessions);
            return;
        }
}

void SSHImportState::revalidateRow(const QUuid &id, const QList<Session> &sessions)
{
    for (ImportPreviewRow &row : m_previewRows)
        if (row.id == id) {
            row.status = validateImportRow(row);
            // A row edited to another host must not keep pointing at the session it matched
            // before; markDuplicate looks for a match afresh, and only for a valid row.
            row.duplicateMatchId.reset();
            if (row.isValid())
                row = markDuplicate(row, sessions);
            emit changed();
            return;
        }
}

ImportBatchRules SSHImportState::batchRules() const
{
    ImportBatchRules rules;
    rules.type = m_sessionType;
    rules.domain = m_defaults.domain;
    rules.mode = m_duplicateMode;
    rules.summaryLead = QStringLiteral("Bulk SSH import");
    rules.source = m_fileName;
    // A text that does not normalise to a known environment counts as naming none. The lambda
    // captures nothing, so it stays usable after this call.
    rules.namesEnvironment = [](const ImportPreviewRow &row) {
        return normalizeImportEnvironment(row.rawEnvironment).has_value();
    };
    return rules;
}

void SSHImportState::enterResult()
{
    // Unlike setStep this emits nothing, so the caller has to see to changed().
    m_step = ImportWizardStep::result;
}

} // namespace obre

#include "moc_SSHImportState.cpp"
