/*
 * Shows seven counts worked out from the state's row lists and duplicate mode, and works them out
 * again at each change of the state. The constructor makes the number labels from confirmLines,
 * and refresh() fills them by index.
 */
#include "sessionimport/ui/ImageConfirmStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

// The order here must match values in refresh(), since labels, counts and colours are paired by
// index.
const ConfirmLine confirmLines[] = {
    {"Total hosts reviewed", secondaryText}, {"Valid hosts", success},  {"Invalid (will skip)", failure},
    {"Duplicates detected", duplicate},      {"Will create", success},  {"Will update", notice},
    {"Will skip", mutedText},
};

} // namespace

ImageConfirmStepView::ImageConfirmStepView(SSHImageImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    column->addStretch();
    m_numbers = confirmSummary(column, confirmLines, 320, 420);
    m_note = confirmNote(column, 6);
    column->addStretch();
    connect(&m_state, &SSHImageImportState::changed, this, &ImageConfirmStepView::refresh);
    refresh();
}

// Reads the labels back, so it reports what is shown.
QList<qsizetype> ImageConfirmStepView::numbers() const
{
    QList<qsizetype> shown;
    for (QLabel *number : m_numbers)
        shown << number->text().toLongLong();
    return shown;
}

void ImageConfirmStepView::refresh()
{
    const qsizetype valid = m_state.validRows().size();
    const qsizetype duplicates = m_state.duplicateRows().size();
    // Duplicates are taken as part of the valid rows. With 8 valid and 3 duplicates, 5 are fresh:
    // createNew creates 8 and updates none, update creates 5 and updates 3, and skip creates 5 and
    // updates none.
    const qsizetype fresh = valid - duplicates;
    const DuplicateHandling mode = m_state.duplicateMode();
    const qsizetype values[] = {m_state.previewRows().size(),
                                valid,
                                m_state.errorRows().size(),
                                duplicates,
                                fresh + (mode == DuplicateHandling::createNew ? duplicates : 0),
                                mode == DuplicateHandling::update ? duplicates : 0,
                                m_state.willSkipCount()};
    for (int i = 0; i < m_numbers.size(); ++i)
        showConfirmCount(m_numbers[i], values[i], confirmLines[i].colour);
    m_note->setText(confirmNoteText(m_state.sessionType()));
}

} // namespace obre

#include "moc_ImageConfirmStepView.cpp"
