/*
 * Shows what the import would do with the current rows and duplicate handling, along with
 * environment changes to confirm and the last import error. The constructor builds the labels
 * once; refresh fills them from the shared state, at the start and after each changed(). The view
 * only reads that state.
 */
#include "sessionimport/ui/ConfirmStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

// Tied by position to m_numbers and to the array in refresh: a line added or moved here has to be
// added or moved there too.
constexpr std::array<ConfirmLine, 7> lines{{
    {"Total rows in CSV", secondaryText},
    {"Valid rows", success},
    {"Rows with errors (will skip)", failure},
    {"Duplicates detected", duplicate},
    {"Will create", success},
    {"Will update", notice},
    {"Will skip", mutedText},
}};

} // namespace

ConfirmStepView::ConfirmStepView(SSHImportState &state, std::function<QList<Session>()> sessions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sessions(std::move(sessions))
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    column->addStretch();
    const QList<QLabel *> numbers = confirmSummary(column, lines, 360, 400);
    // The copy does not check the size of its target, so confirmSummary must return at most seven
    // labels.
    std::ranges::copy(numbers, m_numbers.begin());

    // Saved sessions this import moves into or out of STAGING or PROD.
    m_changes = sheetParts::text({}, 11, hex(warning));
    m_changes->setAlignment(Qt::AlignCenter);
    column->addWidget(m_changes, 0, Qt::AlignHCenter);
    m_error = wrapped({}, 12, failure, QFont::DemiBold);
    m_error->setMaximumWidth(480);
    column->addWidget(m_error, 0, Qt::AlignHCenter);

    m_note = confirmNote(column, 8);
    column->addStretch();

    // Connected last, because refresh uses all the labels made above.
    connect(&m_state, &SSHImportState::changed, this, &ConfirmStepView::refresh);
    refresh();
}

void ConfirmStepView::refresh()
{
    const qint64 total = m_state.previewRows().size();
    const qint64 valid = m_state.validRows().size();
    const qint64 duplicates = m_state.duplicateRows().size();
    // Duplicates are a part of the valid rows. Of 10 rows with 8 valid and 3 duplicates, 2 have
    // errors and 5 are fresh; createNew then creates 8, while update creates 5 and updates 3.
    const qint64 fresh = valid - duplicates;
    const DuplicateHandling mode = m_state.duplicateMode();
    const std::array<qint64, 7> numbers{
        total,
        valid,
        total - valid,
        duplicates,
        fresh + (mode == DuplicateHandling::createNew ? duplicates : 0),
        mode == DuplicateHandling::update ? duplicates : 0,
        m_state.skippedDuplicateCount(),
    };
    for (std::size_t i = 0; i < numbers.size(); ++i)
        showConfirmCount(m_numbers[i], numbers[i], lines[i].colour);
    m_note->setText(confirmNoteText(m_state.sessionType()));
    // The sessions are fetched anew each time, so the changes are measured against the list as it
    // is now.
    const QList<ImportEnvironmentChange> changes = m_state.protectedEnvironmentChanges(m_sessions());
    QStringList moved;
    for (const ImportEnvironmentChange &change : changes)
        moved << environmentChangeLine(change);
    m_changes->setVisible(!changes.isEmpty());
    m_changes->setText(QStringLiteral("Environment changes to confirm:\n") + moved.join(u'\n'));
    m_error->setVisible(m_state.importError().has_value());
    m_error->setText(m_state.importError().value_or(QString()));
}

} // namespace obre

#include "moc_ConfirmStepView.cpp"
