#pragma once

#include "model/Session.h"
#include "security/EnvironmentSafeguards.h"
#include "sessionimport/ImportBatch.h"
#include "sessionimport/ImportRows.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace obre {

class AppState;

// What both import wizards keep once their rows are made: the rows under review, how
// duplicates of saved sessions are handled, and the import's outcome. UI thread; every change
// ends in changed().
class ImportReviewState : public QObject {
    Q_OBJECT
public:
    const QList<ImportPreviewRow> &previewRows() const { return m_previewRows; }
    DuplicateHandling duplicateMode() const { return m_duplicateMode; }
    void setDuplicateMode(DuplicateHandling mode);
    const std::optional<ImportCounts> &importSummary() const { return m_importSummary; }
    // Why the last import wrote nothing.
    const std::optional<QString> &importError() const { return m_importError; }

    QList<ImportPreviewRow> validRows() const;
    QList<ImportPreviewRow> errorRows() const;
    QList<ImportPreviewRow> duplicateRows() const;
    // The duplicates the chosen handling leaves out.
    qsizetype skippedDuplicateCount() const;
    QList<ImportPreviewRow> importableRows() const;

    // The saved sessions whose environment the import would change to or from STAGING or
    // PROD; the import asks for them to be confirmed by typing.
    QList<ImportEnvironmentChange> protectedEnvironmentChanges(const QList<Session> &sessions) const;
    std::optional<SafeguardConfirmation> importConfirmation(const QList<Session> &sessions) const;
    // Writes every row as one change of the inventory and moves on to the result; a failed
    // save changes nothing and stays on this step with importError set.
    void performImport(AppState &appState);

signals:
    void changed();

protected:
    using QObject::QObject;

    virtual ImportBatchRules batchRules() const = 0;
    // Moves to the result step (changed() follows).
    virtual void enterResult() = 0;

    QList<ImportPreviewRow> m_previewRows;
    DuplicateHandling m_duplicateMode = DuplicateHandling::skip;

private:
    std::optional<ImportCounts> m_importSummary;
    std::optional<QString> m_importError;
};

} // namespace obre
