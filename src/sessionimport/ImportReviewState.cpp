#include "sessionimport/ImportReviewState.h"

namespace obre {

void ImportReviewState::setDuplicateMode(DuplicateHandling mode)
{
    if (m_duplicateMode == mode)
        return;
    m_duplicateMode = mode;
    emit changed();
}

QList<ImportPreviewRow> ImportReviewState::validRows() const
{
    return validImportRows(m_previewRows);
}

QList<ImportPreviewRow> ImportReviewState::errorRows() const
{
    return failingImportRows(m_previewRows);
}

QList<ImportPreviewRow> ImportReviewState::duplicateRows() const
{
    return duplicateImportRows(m_previewRows);
}

qsizetype ImportReviewState::skippedDuplicateCount() const
{
    return m_duplicateMode == DuplicateHandling::skip ? duplicateRows().size() : 0;
}

QList<ImportPreviewRow> ImportReviewState::importableRows() const
{
    return obre::importableRows(m_previewRows, m_duplicateMode);
}

QList<ImportEnvironmentChange> ImportReviewState::protectedEnvironmentChanges(const QList<Session> &sessions) const
{
    return obre::protectedEnvironmentChanges(m_previewRows, batchRules(), sessions);
}

std::optional<SafeguardConfirmation> ImportReviewState::importConfirmation(const QList<Session> &sessions) const
{
    return environmentChangeConfirmation(protectedEnvironmentChanges(sessions));
}

void ImportReviewState::performImport(AppState &appState)
{
    const std::expected<ImportCounts, QString> counts = runImport(appState, m_previewRows, batchRules());
    if (!counts) {
        m_importError = counts.error();
        emit changed();
        return;
    }
    m_importError.reset();
    m_importSummary = *counts;
    enterResult();
    emit changed();
}

} // namespace obre

#include "moc_ImportReviewState.cpp"
