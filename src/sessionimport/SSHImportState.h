#pragma once

#include "model/Session.h"
#include "sessionimport/CSVParser.h"
#include "sessionimport/ImportReviewState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace obre {

class AppState;

// The one model of a CSV import wizard: the loaded text, the column mapping, the bulk
// defaults, the reviewed rows and the import's outcome. UI thread; every change ends in
// changed().
class SSHImportState : public ImportReviewState {
    Q_OBJECT
public:
    using ImportSummary = ImportCounts;

    explicit SSHImportState(QObject *parent = nullptr);

    ImportWizardStep step() const { return m_step; }
    void setStep(ImportWizardStep step);
    const std::optional<CSVParser::ParseResult> &parseResult() const { return m_parseResult; }
    const std::optional<QString> &parseError() const { return m_parseError; }
    const QString &fileName() const { return m_fileName; }
    bool isDragging() const { return m_isDragging; }
    void setDragging(bool dragging);

    const QHash<ImportTargetField, QString> &fieldMapping() const { return m_fieldMapping; }
    // An empty header removes the field's entry.
    void setMapping(ImportTargetField field, const QString &header);
    bool isMapped(ImportTargetField field) const { return !m_fieldMapping.value(field).isEmpty(); }

    SessionType sessionType() const { return m_sessionType; }
    // Follows the new type with the default port unless the user typed another one.
    void setSessionType(SessionType type);
    // "3389" for remote desktops, "22" otherwise.
    QString defaultPortText() const;

    struct Defaults {
        QString username;
        QString port = QStringLiteral("22");
        QString environment; // "dev", "staging", "prod" or empty
        QString subgroup;
        QString domain;
        bool overrideUsername = false;
        bool overridePort = false;
        bool overrideEnvironment = false;
        bool overrideSubgroup = false;
        bool operator==(const Defaults &) const = default;
    };
    const Defaults &defaults() const { return m_defaults; }
    void setDefaults(const Defaults &defaults);

    // ---- loading ------------------------------------------------------------------------
    void loadFile(const QString &path);
    void loadText(const QString &text, const QString &fileName);
    void autoDetectMapping(const QStringList &headers);

    // ---- rows ---------------------------------------------------------------------------
    QString mappedValue(const QHash<QString, QString> &row, ImportTargetField field) const;
    ImportPreviewRow makePreviewRow(const QHash<QString, QString> &row) const;
    void rebuildPreviewRows(const QList<Session> &sessions);
    ImportPreviewRow markDuplicate(ImportPreviewRow row, const QList<Session> &sessions) const;
    // Writes an edited row back at its place; editRow also checks it again.
    void setRow(const ImportPreviewRow &row);
    void editRow(const ImportPreviewRow &row, const QList<Session> &sessions);
    void revalidateRow(const QUuid &id, const QList<Session> &sessions);

    QList<ImportPreviewRow> rowsToImport() const { return importableRows(); }

private:
    ImportBatchRules batchRules() const override;
    void enterResult() override;

    ImportWizardStep m_step = ImportWizardStep::upload;
    std::optional<CSVParser::ParseResult> m_parseResult;
    std::optional<QString> m_parseError;
    QString m_fileName;
    bool m_isDragging = false;
    QHash<ImportTargetField, QString> m_fieldMapping;
    SessionType m_sessionType = SessionType::ssh;
    Defaults m_defaults;
};

} // namespace obre
